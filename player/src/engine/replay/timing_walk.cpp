#include "timing_walk.h"

#include <algorithm>
#include <cstddef>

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
        pattern_rows_.push_back(static_cast<uint32_t>(row_cells_.size()));
        // Playback reads no cells of a pattern without them, nor of a song without tracks; the
        // shared empty cells have none that decide timing.
        const bool none = pattern.cells == nullptr || pattern.cells == empty_pattern_cells;
        const int32_t rows = none || tracks == 0 ? 0 : pattern.row_count;
        for (int32_t r = 0; r < rows; ++r) {
            row_cells_.push_back(static_cast<uint32_t>(cells_.size()));
            const NoteCell* row = pattern.cells + static_cast<int64_t>(r) * song.channel_count;
            for (int t = 0; t < tracks; ++t) {
                if (decides_timing(row[t])) {
                    cells_.push_back({static_cast<uint8_t>(t), row[t].effect, row[t].param});
                }
            }
        }
    }
    pattern_rows_.push_back(static_cast<uint32_t>(row_cells_.size()));
    row_cells_.push_back(static_cast<uint32_t>(cells_.size()));
}

void TimingCells::row(int32_t pattern, int32_t row, const Cell*& first, const Cell*& last) const {
    first = last = cells_.data();
    if (pattern < 0 || static_cast<size_t>(pattern) + 1 >= pattern_rows_.size()) return;
    const uint32_t at = pattern_rows_[static_cast<size_t>(pattern)] + static_cast<uint32_t>(row);
    if (row < 0 || at >= pattern_rows_[static_cast<size_t>(pattern) + 1]) return;
    first = cells_.data() + row_cells_[at];
    last = cells_.data() + row_cells_[at + 1];
}

WalkState TimingWalk::state() const {
    WalkState s{song_.order_position,
                song_.row,
                song_.next_order,
                song_.next_row,
                song_.speed,
                song_.bpm,
                song_.pattern_delay_ticks,
                {},
                {}};
    std::copy(loop_row_, loop_row_ + channel_limit, s.loop_row);
    std::copy(loop_count_, loop_count_ + channel_limit, s.loop_count);
    return s;
}

bool TimingWalk::in_state(const WalkState& s) const {
    return song_.order_position == s.order && song_.row == s.row &&
           song_.next_order == s.next_order && song_.next_row == s.next_row &&
           song_.speed == s.speed && song_.bpm == s.bpm && song_.pattern_delay_ticks == s.delay &&
           std::equal(loop_row_, loop_row_ + channel_limit, s.loop_row) &&
           std::equal(loop_count_, loop_count_ + channel_limit, s.loop_count);
}

TimingWalk::TimingWalk(const Module& song, const TimingCells& cells, int32_t rate)
    : cells_(cells), song_(song), rate_(rate) {
    reset_song_position(song_, rate_);
}

RowTiming TimingWalk::next_row() {
    Module& m = song_;
    const bool loop_running = loops_running_ != 0;
    m.pattern_delay_ticks = 0;  // the row before has ended
    take_pending_position(m);
    m.next_order = -1;
    m.next_row = -1;

    const TimingCells::Cell* cell = nullptr;
    const TimingCells::Cell* last = nullptr;
    cells_.row(pattern_at(m, m.order_position) != nullptr ? m.order_table[m.order_position] : -1,
               m.row, cell, last);
    bool jump_seen = false;
    const auto timing_cell = format_of(m).timing_cell;
    for (; cell != last; ++cell) {
        const int t = cell->track;
        timing_cell(m, NoteCell{0, 0, 0, cell->effect, cell->param}, loop_row_[t], loop_count_[t],
                    jump_seen, rate_);
        const uint32_t bit = uint32_t{1} << t;
        loops_running_ = loop_count_[t] != 0 ? loops_running_ | bit : loops_running_ & ~bit;
    }
    plan_next_row(m);

    const RowTiming timing{frame_,       m.order_position,   m.row,
                           row_ticks(m), m.samples_per_tick, loop_running};
    frame_ += static_cast<int64_t>(timing.ticks) * timing.tick_frames;
    return timing;
}

}  // namespace yolka
