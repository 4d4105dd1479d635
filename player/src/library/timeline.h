// The song's timeline: where each pass begins and where each row is first played, found by the
// timing walk (no voices, no mixing), and the snapshots from which any frame can be reached by a
// short silent run, made only once a seek needs them.
#ifndef YOLKA_LIBRARY_TIMELINE_H
#define YOLKA_LIBRARY_TIMELINE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "engine.h"
#include "seek_snapshots.h"
#include "timing_walk.h"

namespace yolka {

// What decides the song's way on from where a pass begins: the walk's state after the row it
// begins in, and the tick of that row it begins at. Two passes that begin alike take the same
// time, and so do the passes after each.
struct PassStart {
    WalkState state;
    int32_t tick;
    bool operator==(const PassStart&) const = default;
};

// The passes of a song, walked row by row as far as asked.
class PassWalk {
  public:
    PassWalk(const Module& song, const TimingCells& cells, int32_t rate);

    // Walks one row, noting the passes that begin in it. Throws std::bad_alloc.
    RowTiming next_row();
    // Frames where passes 0, 1, ... begin, as far as walked.
    const std::vector<int64_t>& starts() const { return starts_; }
    // Where the walk has gone: every pass that begins before this frame is known.
    int64_t frame() const { return walk_.frame(); }

    // Once two passes have begun alike, the passes from the first of them on repeat: `passes`
    // passes that together last `frames`.
    struct Cycle {
        int64_t first = -1, passes = 0, frames = 0;
    };
    const Cycle& cycle() const { return cycle_; }

  private:
    void begin_pass(int64_t frame, int32_t tick);
    void go_round();

    TimingWalk walk_;
    int64_t longest_pass_frames_;
    std::vector<int64_t> starts_{0};
    std::vector<PassStart> signatures_;  // of passes 1, 2, ... as they began
    Cycle cycle_;
    std::vector<uint64_t> played_;       // rows played in this pass, by order * 256 + row
    std::vector<uint16_t> played_keys_;  // the same as a list, to clear them
    // A pass that has run long without coming back may be going round the same rows in the same
    // state: found by comparing the state after each row with one saved at doubling distances.
    // Once the pass has gone round twice without ending, every later round is the same, and the
    // walk moves on by whole rounds to just before the pass is cut.
    struct Round {
        WalkState saved;
        int64_t saved_frame = 0;
        int64_t power = 1, since_saved = 0;
        int64_t rows = 0, frames = 0;  // of one round, once found
        int64_t second_ends = -1;      // row of the pass where the second round ends
    };
    Round round_;
    int64_t rows_in_pass_ = 0;
};

class Timeline {
  public:
    // `song` is the loaded song, its samples' finetunes still as loaded; `finetunes` point to
    // those of every sample when the song changes them as it plays (E5x), else it is empty.
    Timeline(const Module& song, int32_t rate, std::vector<int8_t*> finetunes);

    int32_t block_frames() const { return block_frames_; }

    // Frame where pass `pass` begins (pass 0 at 0); walks as far as needed. -1 when out of
    // memory.
    int64_t pass_start(int64_t pass);
    // The pass that plays at `frame`.
    int64_t pass_at(int64_t frame);
    // Frame where row `row` of order `order` first starts in pass 0; -1 when it never does.
    int64_t first_row_frame(int order, int row);

    // The last snapshot at or before block `block`, made as far as needed; null when out of
    // memory.
    const Snapshot* snapshot_before(int64_t block);
    // Puts a snapshot's state into `engine` (its song copy, channels, voices) and the samples'
    // finetunes.
    void restore(const Snapshot& snapshot, Engine& engine) const;

  private:
    bool walk_row();  // false when out of memory

    const Module& song_;
    int32_t rate_;
    int32_t block_frames_;
    TimingCells cells_;
    PassWalk passes_;
    std::vector<int8_t*> finetunes_;
    std::vector<int8_t> loaded_finetunes_;
    std::unique_ptr<SeekSnapshots> snapshots_;
    bool out_of_memory_ = false;
};

}  // namespace yolka

#endif
