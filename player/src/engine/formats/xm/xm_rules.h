// XM's timing cells, shared with the formats that play by FastTracker 2's rules.
#ifndef YOLKA_PLAYER_XM_RULES_H
#define YOLKA_PLAYER_XM_RULES_H

#include <cstdint>

#include "player/player.h"

namespace yolka {

bool xm_decides_timing(const NoteCell& cell);
void xm_timing_cell(Module& module, const NoteCell& cell, int32_t& loop_row, int32_t& loop_count,
                    bool& jump_seen, int32_t rate);

}  // namespace yolka

#endif
