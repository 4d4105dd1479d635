// The rules by which the song position (order, row, tick) moves: the requests that a row's
// effects make and how the tick driver takes them. Playback follows them, and so does the timing
// walk that finds a song's durations without playing it: sharing them keeps the two in step.
#ifndef YOLKA_PLAYER_SONG_POSITION_H
#define YOLKA_PLAYER_SONG_POSITION_H

#include <cstdint>

#include "player/player.h"
#include "track_row.h"

namespace yolka {

// The song position and tempo at the start of a song, with the tick length at `rate`.
void reset_song_position(Module& module, int32_t rate);

// Effect requests, made while a row's cells are handled track by track. Inline: the timing walk
// makes millions of them for a pass that never comes back.
// Bxx: `jump_seen` (may be null) marks the row as having a jump for a later Dxy.
inline void request_position_jump(Module& module, uint8_t order, bool* jump_seen) {
    module.next_order = order >= orders_in_use(module) ? 0 : order;
    module.next_row = 0;
    if (jump_seen != nullptr) *jump_seen = true;
}
// Dxy: the next order, unless an earlier Bxx of the row chose one.
inline void request_pattern_break(Module& module, uint8_t param, bool jump_seen) {
    const int32_t row = 10 * (param >> 4) + (param & 0x0F);
    module.next_row = row > 63 ? 0 : row;
    if (!jump_seen) module.next_order = module.order_position + 1;
    if (module.next_order >= orders_in_use(module)) module.next_order = 0;
}
// E6y, with the track's loop start and count.
inline void pattern_loop(Module& module, int32_t& loop_row, int32_t& loop_count, uint8_t count) {
    if (count == 0) {
        loop_row = module.row;
        return;
    }
    if (loop_count == 0) {
        loop_count = count;
    } else {
        --loop_count;
    }
    if (loop_count != 0) module.next_row = loop_row;
}
// EEy: extra ticks in the speed in force now.
inline void request_pattern_delay(Module& module, uint8_t rows) {
    module.pattern_delay_ticks = module.speed * rows;
}
// EEy, SEy where the row's final speed counts (a speed set on a later track of the row too):
// the rows wait above these bits until settle_pattern_delay, after the row's cells, makes them
// ticks. The bits below keep the ticks a row adds on its own (IT's S6x).
inline constexpr int32_t pattern_delay_row_unit = 1 << 16;
inline void request_pattern_delay_rows(Module& module, uint8_t rows) {
    module.pattern_delay_ticks =
        module.pattern_delay_ticks % pattern_delay_row_unit + rows * pattern_delay_row_unit;
}
inline int32_t pending_delay_rows(const Module& module) {
    return module.pattern_delay_ticks / pattern_delay_row_unit;
}
inline void settle_pattern_delay(Module& module) {
    if (module.pattern_delay_ticks < pattern_delay_row_unit) return;  // the common case
    const int32_t rows = pending_delay_rows(module);
    module.pattern_delay_ticks =
        module.pattern_delay_ticks % pattern_delay_row_unit + module.speed * rows;
}
// Fxx: the speed below 32, the tempo (and so the tick length at `rate`) from 32.
void set_speed_or_tempo(Module& module, uint8_t value, int32_t rate);

// T0x/T1x on a later tick: the tempo moves by `by`, up to 255 and down to the format's lowest.
void slide_tempo(Module& module, int32_t by, int32_t rate);

// Row tick, before the row's cells: takes the position a jump, break or loop asked for (or the
// next row). Handling the row starts by clearing the requests.
void take_pending_position(Module& module);
// Row tick, after the row's cells: with no request made, the next row, or the next order after
// the pattern's last row.
void plan_next_row(Module& module);
// After every tick: counts it, and ends the row after its speed and delay.
void count_tick(Module& module);

// Ticks the current row lasts, given its cells have been handled: its speed and pattern delay,
// and one when both are 0.
inline int32_t row_ticks(const Module& module) {
    const int32_t ticks = module.speed + module.pattern_delay_ticks;
    return ticks < 1 ? 1 : ticks;
}

}  // namespace yolka

#endif
