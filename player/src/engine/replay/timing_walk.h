// A song's timing without playing it: the walk goes through the song row by row following only
// what decides when each row starts (speed, tempo, jumps, breaks, pattern loops and delays), with
// no channels, voices or mixing. It applies the very rules of song_position.h that playback
// applies, so every row starts on the frame where playback starts it.
#ifndef YOLKA_PLAYER_TIMING_WALK_H
#define YOLKA_PLAYER_TIMING_WALK_H

#include <cstdint>
#include <vector>

#include "channels.h"
#include "player/player.h"

namespace yolka {

// The cells that decide timing (Bxx, Dxy, E6y, EEy, Fxx), row by row in track order; every other
// cell is left out, so that a row without them costs the walk nothing.
class TimingCells {
  public:
    struct Cell {
        uint8_t track, effect, param;
    };

    explicit TimingCells(const Module& song);

    // The timing cells of row `row` of pattern number `pattern`: [first, last).
    void row(int32_t pattern, int32_t row, const Cell*& first, const Cell*& last) const;

  private:
    std::vector<uint32_t> pattern_rows_;  // by pattern: where its rows begin in row_cells_
    std::vector<uint32_t> row_cells_;     // by row: where its cells begin in cells_, then the end
    std::vector<Cell> cells_;
};

// One row as the walk found it.
struct RowTiming {
    int64_t frame;        // where its first tick starts
    int32_t order, row;   // where it lies in the song
    int32_t ticks;        // ticks it lasts, pattern delay included
    int32_t tick_frames;  // frames of its first tick, and of every other unless the tempo slides
    int64_t frames;       // frames of all its ticks
    bool loop_running;    // a pattern loop was still repeating as it began
};

// Everything the walk goes on from after a row: the position and the requests for the next row,
// speed, tempo, the row's pattern delay and every track's pattern loop and tempo memory.
// Walks that stand in the same state go on alike.
struct WalkState {
    int32_t order, row, next_order, next_row, speed, bpm, delay;
    int32_t loop_row[track_limit];
    int32_t loop_count[track_limit];
    uint8_t tempo_memory[track_limit];
    bool operator==(const WalkState&) const = default;
};

class TimingWalk {
  public:
    // `cells` must stay alive for as long as the walk does.
    TimingWalk(const Module& song, const TimingCells& cells, int32_t rate);

    // Walks the next row.
    RowTiming next_row();

    // Where the next row starts.
    int64_t frame() const { return frame_; }
    WalkState state() const;
    // Whether the walk stands in `state` (cheaper than comparing with state()).
    bool in_state(const WalkState& state) const;
    // Moves the frame on by whole repetitions of a stretch that left the state as it was.
    void skip(int64_t frames) { frame_ += frames; }

    // Of the row last walked: where its tick `tick` starts, counted from the row's start, and its
    // first tick from 1 on that starts at or after `offset` (its tick count when none does).
    int64_t tick_offset(int32_t tick) const;
    int32_t first_tick_from(int64_t offset) const;

  private:
    const TimingCells& cells_;
    Module song_;
    int32_t rate_;
    int64_t frame_ = 0;
    int32_t loop_row_[track_limit]{};
    int32_t loop_count_[track_limit]{};
    uint64_t loops_running_ = 0;  // bit t: track t's loop count is not 0
    uint8_t tempo_memory_[track_limit]{};
    RowTiming last_{};
    // Where each tick of the last row starts, when its tempo slid; empty otherwise.
    std::vector<int64_t> tick_offsets_;
};

}  // namespace yolka

#endif
