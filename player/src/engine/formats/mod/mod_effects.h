// ProTracker's effect column: what each effect does on a row's first tick and on its later ticks.
#ifndef YOLKA_PLAYER_MOD_EFFECTS_H
#define YOLKA_PLAYER_MOD_EFFECTS_H

#include <cstdint>

#include "channels.h"
#include "player/player.h"

namespace yolka {

struct Engine;

// One track's view of the row while its effect runs.
struct ModEffect {
    Module& module;
    MusicChannel& channel;
    const NoteCell& cell;
    int32_t rate;
    bool triggered = false;     // row tick: the cell started a note
    bool* jump_seen = nullptr;  // row tick: a position jump came earlier in the row
};

void mod_effect_first_tick(ModEffect& effect);
// Starts the channel's note `at` bytes into its sample (9xx and the start it leaves).
void mod_start_at(MusicChannel& channel, uint32_t at);
void mod_effect_later_tick(ModEffect& effect);
// The first tick of each repetition of a row that EEx holds: the row's first-tick effects again
// (fine slides, note cut and delay counted anew) but no note and no timing cell.
void mod_effect_repeated_first_tick(ModEffect& effect);

// The row tick and later ticks of ProTracker's rules.
void mod_row_tick(Engine& engine);
void mod_later_tick(Engine& engine);

// ProTracker's timing cells (Bxx, Dxx, E6x, EEx, Fxx), with tempo (CIA) or without (VBlank).
bool mod_decides_timing(const NoteCell& cell);
void mod_timing_cell(Module& module, const NoteCell& cell, int32_t& loop_row, int32_t& loop_count,
                     bool& jump_seen, int32_t rate);
void mod_vblank_timing_cell(Module& module, const NoteCell& cell, int32_t& loop_row,
                            int32_t& loop_count, bool& jump_seen, int32_t rate);

// The sample the channel's instrument number selects; the shared empty one when there is none.
Sample* mod_channel_sample(const Module& module, const MusicChannel& channel);

}  // namespace yolka

#endif
