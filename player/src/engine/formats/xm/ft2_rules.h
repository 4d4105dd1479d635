// FastTracker 2's rules for XM, beside the greeting's: the library plays XM by these unless asked
// for the greeting's. They share the loader, the cells and the timing cells.
#ifndef YOLKA_PLAYER_FT2_RULES_H
#define YOLKA_PLAYER_FT2_RULES_H

#include <cstdint>

#include "channels.h"
#include "engine.h"
#include "format.h"
#include "player/player.h"

namespace yolka {

extern const ModuleFormat xm_ft2_format;

void ft2_row_tick(Engine& engine);
void ft2_later_tick(Engine& engine);
// XM's timing cells, but for EEx (its rows last in the row's final speed, an Fxx to its right
// too, and the last EEx of the row counts) and F00 (which does nothing).
void ft2_timing_cell(Module& module, const NoteCell& cell, int32_t& loop_row, int32_t& loop_count,
                     bool& jump_seen, int32_t rate);

// Whether a rules table plays by these rules (and their pan law).
inline bool plays_ft2_rules(const ModuleFormat* format) {
    return format != nullptr && format->row_tick == ft2_row_tick;
}

// FastTracker 2's Amiga period of a real note (0 is C-0) at a finetune of -128..127: ProTracker's
// periods for the sixteen finetunes of each note, an octave up or down per octave (halved
// periods rounded down), and half way to the next finetune's where the finetune's bit 3 is set
// (its low three bits are not heard).
int32_t ft2_amiga_period(int note, int finetune);
// The Amiga period these rules give a real note of the song: a multi-channel MOD's notes in
// ProTracker's three octaves take the MOD's own periods (in quarters), so that they sound as the
// 4-channel forms play them; every other note takes ft2_amiga_period.
int32_t ft2_song_amiga_period(const Module& module, int note, int finetune);

// The greeting's voice update with FastTracker 2's pan law: equal power, each side's gain the
// square root of its share of 256, so that the centre (128) is exactly equal on both sides, and
// scaled so that the centre is as loud as the linear law's.
void ft2_update_voice(MusicChannel& channel, Sample* row_sample, Module& module,
                      const StepScale& steps);

}  // namespace yolka

#endif
