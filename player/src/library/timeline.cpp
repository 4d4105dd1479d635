/*
 * Works out where each pass through a song begins, in output frames, without mixing any sound.
 * PassWalk steps through the rows, starts a new pass when a row comes back or the pass grows too
 * long, and notes when passes begin to repeat. Timeline drives it only as far as a question needs,
 * then answers later passes by arithmetic from the cycle. It also creates the seek snapshots on
 * first use and hands their state to an engine.
 */
#include "timeline.h"

#include <algorithm>
#include <new>

#include "track_row.h"

namespace yolka {

namespace {

constexpr int64_t longest_pass_ms = 3600000;  // YOLKA_LONGEST_PASS_MS
constexpr size_t row_keys = 256 * 256;        // order * 256 + row

// Order 1, row 44 gives key 300, which is bit 44 of word 4 in played_.
uint16_t row_key(int32_t order, int32_t row) {
    return static_cast<uint16_t>(((order & 0xFF) << 8) | (row & 0xFF));
}

}  // namespace

PassWalk::PassWalk(const Module& song, const TimingCells& cells, int32_t rate)
    : walk_(song, cells, rate),
      longest_pass_frames_(longest_pass_ms * rate / 1000),
      played_(row_keys / 64, 0) {}

void PassWalk::begin_pass(int64_t frame, int32_t tick) {
    starts_.push_back(frame);
    round_ = Round{};
    rows_in_pass_ = 0;
    // Clearing just the words this pass touched avoids wiping all 1024 at every pass start.
    for (const uint16_t key : played_keys_) played_[key / 64] = 0;
    played_keys_.clear();
    if (cycle_.first >= 0) return;

    const PassStart s{walk_.state(), tick};
    // A pass that begins as an earlier one did repeats it, and so do all after it.
    const auto same = std::find(signatures_.begin(), signatures_.end(), s);
    if (same != signatures_.end()) {
        // The first pass starts without a call to begin_pass, so signature 0 belongs to pass 1.
        // With starts 0, 100, 250 and 400, where the pass at 400 matches signature 0, the cycle is
        // first 1, 2 passes, 300 frames.
        const int64_t first = (same - signatures_.begin()) + 1;
        const int64_t now = static_cast<int64_t>(starts_.size()) - 1;
        cycle_ = {first, now - first, frame - starts_[static_cast<size_t>(first)]};
        signatures_.clear();
        signatures_.shrink_to_fit();
        return;
    }
    signatures_.push_back(s);
}

RowTiming PassWalk::next_row() {
    const RowTiming r = walk_.next_row();
    // A pass that never comes back to a played row is cut at the first tick an hour after its
    // start: here at the row's first tick, and below at a later one.
    if (r.frame - starts_.back() >= longest_pass_frames_) begin_pass(r.frame, 0);
    // A row played again in the pass, outside a repeating loop, begins the next one.
    const uint16_t key = row_key(r.order, r.row);
    const uint64_t bit = uint64_t{1} << (key % 64);
    // If the length check has just begun a pass, the marks are already cleared, so the same row
    // cannot begin a second one here.
    if ((played_[key / 64] & bit) != 0 && !r.loop_running) begin_pass(r.frame, 0);
    if ((played_[key / 64] & bit) == 0) {
        played_[key / 64] |= bit;
        played_keys_.push_back(key);
    }
    const size_t passes = starts_.size();
    // Each cut moves the due frame on by a full pass length, so the loop runs until no further cut
    // falls within this row.
    for (;;) {
        const int64_t due = starts_.back() + longest_pass_frames_;
        const int32_t k = walk_.first_tick_from(due - r.frame);
        if (k >= r.ticks) break;
        begin_pass(r.frame + walk_.tick_offset(k), k);
    }
    if (starts_.size() == passes) go_round();
    return r;
}

// Finds a round of rows repeating inside a long pass and jumps over whole repeats, so the walk
// need not take every row up to the cut.
void PassWalk::go_round() {
    // Most songs come back within a thousand rows; only longer passes are watched.
    constexpr int64_t rows_before_watching = 1024;
    ++rows_in_pass_;
    Round& g = round_;
    if (rows_in_pass_ < rows_before_watching) return;
    if (rows_in_pass_ == rows_before_watching) {
        g.saved = walk_.state();
        g.saved_frame = walk_.frame();
        return;
    }
    if (g.rows == 0) {
        ++g.since_saved;
        if (walk_.in_state(g.saved)) {
            g.rows = g.since_saved;
            g.frames = walk_.frame() - g.saved_frame;
            g.second_ends = rows_in_pass_ + g.rows;
        } else if (g.since_saved == g.power) {
            // The saved state moves forward at doubling distances, so it gets past any lead-in and
            // leaves enough rows to see a long round close.
            g.saved = walk_.state();
            g.saved_frame = walk_.frame();
            g.power *= 2;
            g.since_saved = 0;
        }
        return;
    }
    if (rows_in_pass_ == g.second_ends) {
        // Keep one whole round before the cut to walk row by row.
        const int64_t room = starts_.back() + longest_pass_frames_ - walk_.frame();
        // With room 1000 and a round of 300 frames this skips 2 rounds, or 600 frames, and leaves
        // 400 to walk. The count passes second_ends once, so a pass skips at most once.
        const int64_t rounds = room / g.frames - 1;
        if (rounds > 0) walk_.skip(rounds * g.frames);
    }
}

Timeline::Timeline(const Module& song, int32_t rate, std::vector<int8_t*> finetunes)
    : song_(song),
      rate_(rate),
      block_frames_(block_frames_at(rate)),
      cells_(song),
      passes_(song, cells_, rate),
      finetunes_(std::move(finetunes)) {
    // The values are copied at construction, so the samples must still hold their loaded finetunes
    // then.
    for (const int8_t* f : finetunes_) loaded_finetunes_.push_back(*f);
}

bool Timeline::walk_row() {
    if (out_of_memory_) return false;
    try {
        passes_.next_row();
        return true;
    } catch (const std::bad_alloc&) {
        // The failure is remembered because the walk may already have moved past a row whose pass
        // was not recorded; walking on would give wrong starts.
        out_of_memory_ = true;
        return false;
    }
}

int64_t Timeline::pass_start(int64_t pass) {
    for (;;) {
        const PassWalk::Cycle& c = passes_.cycle();
        const std::vector<int64_t>& starts = passes_.starts();
        if (c.first >= 0 && pass >= c.first) {
            const int64_t n = pass - c.first;
            // With first 1, 2 passes, 300 frames and starts 0, 100, 250, pass 6 has n = 5:
            // starts[2] + 2 * 300 = 850.
            return starts[static_cast<size_t>(c.first + n % c.passes)] + n / c.passes * c.frames;
        }
        if (pass < static_cast<int64_t>(starts.size())) return starts[static_cast<size_t>(pass)];
        // The walk may have found the cycle or added the start, so both are looked at again; -1
        // means memory ran out first.
        if (!walk_row()) return -1;
    }
}

int64_t Timeline::pass_at(int64_t frame) {
    const std::vector<int64_t>& starts = passes_.starts();
    for (;;) {
        const PassWalk::Cycle& c = passes_.cycle();
        if (c.first >= 0) {
            const int64_t cycle_start = starts[static_cast<size_t>(c.first)];
            if (frame < cycle_start) break;
            // In a cycle from frame 100 with passes at 100 and 250 and 300 frames, frame 600 is
            // 200 into the second round, which makes it pass 4.
            const int64_t into = (frame - cycle_start) % c.frames;
            const auto begin = starts.begin() + c.first;
            const auto after = std::upper_bound(begin, begin + c.passes, cycle_start + into);
            return c.first + (frame - cycle_start) / c.frames * c.passes + (after - begin) - 1;
        }
        // The comparison is strict because the next row could begin a pass exactly at this frame.
        // If memory runs out, the last known pass is the answer.
        if (passes_.frame() > frame) break;
        if (!walk_row()) break;
    }
    const auto after = std::upper_bound(starts.begin(), starts.end(), frame);
    return static_cast<int64_t>(after - starts.begin()) - 1;
}

int64_t Timeline::first_row_frame(int order, int row) {
    if (order < 0 || order >= orders_in_use(song_) || row < 0 || row >= 256) return -1;
    // Walked again from the start: a pass is walked in microseconds, and nothing is kept.
    try {
        PassWalk walk(song_, cells_, rate_);
        for (;;) {
            const RowTiming r = walk.next_row();
            const std::vector<int64_t>& starts = walk.starts();
            // The second pass had begun by this row's first tick, so the first pass never reached
            // the wanted row.
            if (starts.size() > 1 && starts[1] <= r.frame) return -1;
            if (r.order == order && r.row == row) return r.frame;
            // Here the second pass began at a later tick of this row, so the row still counted for
            // the first pass and was compared before giving up.
            if (starts.size() > 1) return -1;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Null means either that memory ran out or that no snapshot lies at or before the block.
const Snapshot* Timeline::snapshot_before(int64_t block) {
    try {
        if (snapshots_ == nullptr) {
            snapshots_ =
                std::make_unique<SeekSnapshots>(song_, rate_, finetunes_, loaded_finetunes_);
        }
        return snapshots_->before(block);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Needs an earlier snapshot_before that succeeded, since that call creates snapshots_ and the
// snapshot passed in.
void Timeline::restore(const Snapshot& snapshot, Engine& engine) const {
    snapshots_->restore(snapshot, engine);
}

}  // namespace yolka
