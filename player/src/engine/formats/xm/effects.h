// The effect column: what each effect does on a row's first tick and on its later ticks.
#ifndef YOLKA_PLAYER_EFFECTS_H
#define YOLKA_PLAYER_EFFECTS_H

#include <cstdint>

#include "channels.h"
#include "player/player.h"

namespace yolka {

// One track's view of the row while its effect runs.
struct EffectContext {
    Module& module;
    MusicChannel& channel;
    const NoteCell& cell;
    const Instrument& row_instrument;
    Sample& row_sample;
    int32_t rate;  // output frames a second, for tempo changes
    // Row tick only: the channel before the cell was handled (for the note delay) and whether a
    // position jump came in an earlier track of the same row.
    int32_t saved_volume = 0;
    int32_t saved_period = 0;
    int32_t saved_pan = 0;
    bool* jump_seen = nullptr;
};

void effect_first_tick(EffectContext& effect);
void effect_later_tick(EffectContext& effect);

// The slides without a musical limit still stop far out, so that a song left sliding for days
// never overflows the period or the panning (and their sums with the per-tick offsets).
inline constexpr int32_t period_limit = 1 << 28;
inline constexpr int32_t pan_limit = 1 << 16;
void slide_period(MusicChannel& channel, int32_t delta);
void slide_pan(MusicChannel& channel, int32_t delta);  // and marks the panning for the voice

// Where an envelope stands (a channel's volume or panning envelope state), and Lxx's placing of
// it at `position` ticks among its `count` points.
struct EnvelopeCursor {
    int32_t& tick;
    int32_t& point;
    int32_t& fixed;
    int32_t& value;
    int32_t& step;
    uint8_t& done;
};
void place_envelope(EnvelopeCursor cursor, const EnvelopePoint* points, uint8_t count,
                    int32_t position);

}  // namespace yolka

#endif
