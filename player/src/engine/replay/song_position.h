// The rules by which the song position (order, row, tick) moves: the requests that a row's
// effects make and how the tick driver takes them. Playback follows them, and so does the timing
// walk that finds a song's durations without playing it: sharing them keeps the two in step.
#ifndef YOLKA_PLAYER_SONG_POSITION_H
#define YOLKA_PLAYER_SONG_POSITION_H

#include <cstdint>

#include "player/player.h"

namespace yolka {

// The song position and tempo at the start of a song, with the tick length at `rate`.
void reset_song_position(Module& module, int32_t rate);

// Effect requests, made while a row's cells are handled track by track.
// Bxx: `jump_seen` (may be null) marks the row as having a jump for a later Dxy.
void request_position_jump(Module& module, uint8_t order, bool* jump_seen);
// Dxy: the next order, unless an earlier Bxx of the row chose one.
void request_pattern_break(Module& module, uint8_t param, bool jump_seen);
// E6y, with the track's loop start and count.
void pattern_loop(Module& module, int32_t& loop_row, int32_t& loop_count, uint8_t count);
// EEy: extra ticks in the speed in force now.
inline void request_pattern_delay(Module& module, uint8_t rows) {
    module.pattern_delay_ticks = module.speed * rows;
}
// Fxx: the speed below 32, the tempo (and so the tick length at `rate`) from 32.
void set_speed_or_tempo(Module& module, uint8_t value, int32_t rate);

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
