/*
 * Finds when each row of a song starts by handling only the cells that move its position or tempo.
 * TimingCells flattens the patterns once into index arrays; TimingWalk then steps its own copy of
 * the Module through next_row, in the order of playback's row tick: take the position, handle the
 * cells, settle the delay, plan the next row. Each call adds the row's frames to the running
 * frame. tick_offset and first_tick_from answer for the row last walked, so next_row has to come
 * first.
 */
#include "timing_walk.h"

#include <algorithm>
#include <cstddef>

#include "channels.h"
#include "format.h"
#include "song_position.h"
#include "song_records.h"
#include "track_row.h"

namespace yolka {

TimingCells::TimingCells(const Module& song) {
    const int tracks = tracks_in_use(song);
    const auto decides_timing = format_of(song).decides_timing;
    const int32_t slots = song.patterns == nullptr ? 0 : song.pattern_slots;
    pattern_rows_.reserve(static_cast<size_t>(slots));
    for (int32_t p = 0; p < slots; ++p) {
        const Pattern& pattern = song.patterns[p];
        // Pushed even for a pattern that keeps no rows, so that the index stays the pattern
        // number.
        pattern_rows_.push_back(static_cast<uint32_t>(row_cells_.size()));
        // Playback reads no cells of a pattern without them, nor of a song without tracks; the
        // shared empty cells have none that decide timing.
        const bool none = pattern.cells == nullptr || pattern.cells == empty_pattern_cells ||
                          pattern.cells == missing_pattern_cells;
        const int32_t rows = none || tracks == 0 ? 0 : pattern.row_count;
        for (int32_t r = 0; r < rows; ++r) {
            row_cells_.push_back(static_cast<uint32_t>(cells_.size()));
            // Rows lie channel_count cells apart, even where fewer tracks are read.
            const NoteCell* row = pattern.cells + static_cast<int64_t>(r) * song.channel_count;
            for (int t = 0; t < tracks; ++t) {
                if (decides_timing(row[t])) {
                    cells_.push_back({static_cast<uint8_t>(t), row[t].effect, row[t].param});
                }
            }
        }
    }
    // Closing entries: the end of a pattern or row is the start of the next one. Patterns of 64
    // and 32 rows give pattern_rows_ 0, 64, 96 and 97 entries in row_cells_.
    pattern_rows_.push_back(static_cast<uint32_t>(row_cells_.size()));
    row_cells_.push_back(static_cast<uint32_t>(cells_.size()));
}

// Gives an empty range for a pattern or row out of bounds. The row check matters because the rows
// of all patterns share one array: a row too far would read the next pattern's cells.
void TimingCells::row(int32_t pattern, int32_t row, const Cell*& first, const Cell*& last) const {
    first = last = cells_.data();
    if (pattern < 0 || static_cast<size_t>(pattern) + 1 >= pattern_rows_.size()) return;
    const uint32_t at = pattern_rows_[static_cast<size_t>(pattern)] + static_cast<uint32_t>(row);
    if (row < 0 || at >= pattern_rows_[static_cast<size_t>(pattern) + 1]) return;
    first = cells_.data() + row_cells_[at];
    last = cells_.data() + row_cells_[at + 1];
}

WalkState TimingWalk::state() const {
    // Filled by position, so the order must follow WalkState's fields.
    WalkState s{song_.order_position,
                song_.row,
                song_.next_order,
                song_.next_row,
                song_.speed,
                song_.bpm,
                song_.pattern_delay_ticks,
                {},
                {},
                {}};
    std::copy(loop_row_, loop_row_ + track_limit, s.loop_row);
    std::copy(loop_count_, loop_count_ + track_limit, s.loop_count);
    std::copy(tempo_memory_, tempo_memory_ + track_limit, s.tempo_memory);
    return s;
}

// Must compare the same fields that state() copies. loops_running_ is left out because it follows
// from loop_count_.
bool TimingWalk::in_state(const WalkState& s) const {
    return song_.order_position == s.order && song_.row == s.row &&
           song_.next_order == s.next_order && song_.next_row == s.next_row &&
           song_.speed == s.speed && song_.bpm == s.bpm && song_.pattern_delay_ticks == s.delay &&
           std::equal(loop_row_, loop_row_ + track_limit, s.loop_row) &&
           std::equal(loop_count_, loop_count_ + track_limit, s.loop_count) &&
           std::equal(tempo_memory_, tempo_memory_ + track_limit, s.tempo_memory);
}

TimingWalk::TimingWalk(const Module& song, const TimingCells& cells, int32_t rate)
    : cells_(cells), song_(song), rate_(rate) {
    reset_song_position(song_, rate_);
}

RowTiming TimingWalk::next_row() {
    Module& m = song_;
    // Read before the cells, so the row that ends the last loop still counts as inside it.
    const bool loop_running = loops_running_ != 0;
    m.pattern_delay_ticks = 0;  // the row before has ended
    take_pending_position(m);
    // Cleared once taken: plan_next_row reads a next_row of -1 as no request made.
    m.next_order = -1;
    m.next_row = -1;

    const TimingCells::Cell* cell = nullptr;
    const TimingCells::Cell* last = nullptr;
    cells_.row(pattern_at(m, m.order_position) != nullptr ? m.order_table[m.order_position] : -1,
               m.row, cell, last);
    bool jump_seen = false;
    const ModuleFormat& format = format_of(m);
    // The row's tempo slides, track by track as playback applies them.
    int32_t slides[track_limit];
    const int32_t bpm_before = m.bpm;
    int slide_count = 0;
    int32_t loop_back = -1;
    bool delay_seen = false;
    for (; cell != last; ++cell) {
        const int t = cell->track;
        // With a shared loop every track works on slot 0, while the tempo memory stays per track.
        const int lt = format.shared_pattern_loop ? 0 : t;
        const NoteCell c{0, 0, 0, cell->effect, cell->param};
        // FastTracker 2's EEx (EE0 too) on the row of a loop going back, as ft2_row_tick.
        delay_seen = delay_seen || (c.effect == 14 && (c.param >> 4) == 0xE);
        const int32_t count_before = loop_count_[lt];
        const int32_t next_row_before = m.next_row;
        format.timing_cell(m, c, loop_row_[lt], loop_count_[lt], jump_seen, rate_);
        if (format.loop_wins_over_jumps && loop_count_[lt] != count_before) {
            // A loop end (the one cell that moves a count) while another track's loop goes
            // round does nothing (XM); else its count going on above 0 goes back.
            if (format.ft2_pattern_loops && (loops_running_ & ~(uint64_t{1} << lt)) != 0) {
                // timing_cell has already applied the loop end, so both its count and its row
                // request are put back.
                loop_count_[lt] = count_before;
                m.next_row = next_row_before;
            } else if ((loop_back < 0 || format.mod_ft2_pattern_loops) && loop_count_[lt] != 0) {
                // The first loop to go back wins, or the last one under mod_ft2_pattern_loops.
                loop_back = loop_row_[lt];
            }
        }
        const uint64_t bit = uint64_t{1} << lt;
        loops_running_ = loop_count_[lt] != 0 ? loops_running_ | bit : loops_running_ & ~bit;
        if (format.tempo_cell != nullptr) {
            const int32_t by = format.tempo_cell(m, c, tempo_memory_[t], rate_);
            if (by != 0) slides[slide_count++] = by;
        }
    }
    if (loop_back >= 0) {
        // Drops any jump or break of the row, so the loop stays in this pattern. A loop start of 4
        // with a delay seen lands on row 5 in the formats that land a row on.
        m.next_order = -1;
        const bool lands_a_row_on = format.ft2_pattern_loops || format.mod_ft2_pattern_loops;
        m.next_row = loop_back + (lands_a_row_on && delay_seen ? 1 : 0);
    } else if (format.ft2_pattern_loops && m.next_order >= 0) {
        // Leaving by a jump or break ends every track's loop, but the loop start rows are kept.
        std::fill(loop_count_, loop_count_ + track_limit, 0);
        loops_running_ = 0;
    }
    settle_pattern_delay(m);
    plan_next_row(m);

    // Needs the settled delay: before that, waiting rows are still held in units of 65536.
    const int32_t ticks = row_ticks(m);
    // Takes the tick length before set_bpm below can change it, so a waiting tempo leaves the
    // first tick alone.
    RowTiming timing{frame_, m.order_position, m.row, ticks, m.samples_per_tick, 0, loop_running};
    tick_offsets_.clear();
    // A tempo that waits for the row's second tick.
    bool tempo_waits = false;
    if (format.tempo_after_first_tick && m.bpm != bpm_before) {
        set_bpm(m, m.bpm, rate_);
        tempo_waits = m.samples_per_tick != timing.tick_frames;
    }
    if (slide_count == 0 && !tempo_waits) {
        timing.frames = static_cast<int64_t>(ticks) * timing.tick_frames;
    } else {
        // Every later tick but the first of each of the row's repeats slides, and lasts as long
        // as the tempo it slid to.
        int64_t at = timing.tick_frames;
        tick_offsets_.push_back(0);
        for (int32_t k = 1; k < ticks; ++k) {
            tick_offsets_.push_back(at);
            // Speed 3 with 3 delay ticks makes 6 ticks: k = 1, 2, 4 and 5 slide, while k = 3
            // begins the repeat and keeps the length reached. The test for speed 0 avoids a modulo
            // by zero.
            if ((m.speed > 0 ? k % m.speed : k) != 0) {
                for (int i = 0; i < slide_count; ++i) slide_tempo(m, slides[i], rate_);
            }
            at += m.samples_per_tick;
        }
        timing.frames = at;
    }
    last_ = timing;
    frame_ += timing.frames;
    return timing;
}

int64_t TimingWalk::tick_offset(int32_t tick) const {
    // No offsets stored means that all ticks are equally long.
    if (tick_offsets_.empty()) return static_cast<int64_t>(tick) * last_.tick_frames;
    return tick >= last_.ticks ? last_.frames : tick_offsets_[static_cast<size_t>(tick)];
}

int32_t TimingWalk::first_tick_from(int64_t offset) const {
    if (tick_offsets_.empty()) {
        // Division rounded up: with ticks of 882 frames, offset 882 gives tick 1 and 883 gives
        // tick 2. Offset 0 is raised to 1.
        const int64_t k = (offset + last_.tick_frames - 1) / last_.tick_frames;
        return static_cast<int32_t>(std::clamp<int64_t>(k, 1, last_.ticks));
    }
    // The search skips tick 0; when nothing is found, the end's index equals the tick count.
    const auto after = std::lower_bound(tick_offsets_.begin() + 1, tick_offsets_.end(), offset);
    return static_cast<int32_t>(after - tick_offsets_.begin());
}

}  // namespace yolka
