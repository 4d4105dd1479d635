#include "timing_walk.h"

#include <algorithm>
#include <cstddef>

#include "song_position.h"
#include "track_row.h"
#include "xm_loader.h"

namespace yolka {

namespace {

constexpr uint8_t position_jump = 11;
constexpr uint8_t pattern_break = 13;
constexpr uint8_t extended = 14;
constexpr uint8_t speed_or_tempo = 15;
constexpr uint8_t extended_loop = 6;
constexpr uint8_t extended_delay = 14;

bool decides_timing(const NoteCell& c) {
    if (c.effect == position_jump || c.effect == pattern_break || c.effect == speed_or_tempo) {
        return true;
    }
    return c.effect == extended &&
           ((c.param >> 4) == extended_loop || (c.param >> 4) == extended_delay);
}

}  // namespace

TimingCells::TimingCells(const Module& song) {
    const int tracks = tracks_in_use(song);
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
    for (; cell != last; ++cell) {
        switch (cell->effect) {
            case position_jump:
                request_position_jump(m, cell->param, &jump_seen);
                break;
            case pattern_break:
                request_pattern_break(m, cell->param, jump_seen);
                break;
            case speed_or_tempo:
                set_speed_or_tempo(m, cell->param, rate_);
                break;
            default:
                if ((cell->param >> 4) == extended_delay) {
                    request_pattern_delay(m, cell->param & 0x0F);
                } else {
                    const int t = cell->track;
                    pattern_loop(m, loop_row_[t], loop_count_[t], cell->param & 0x0F);
                    const uint32_t bit = uint32_t{1} << t;
                    loops_running_ =
                        loop_count_[t] != 0 ? loops_running_ | bit : loops_running_ & ~bit;
                }
                break;
        }
    }
    plan_next_row(m);

    const RowTiming timing{frame_,       m.order_position,   m.row,
                           row_ticks(m), m.samples_per_tick, loop_running};
    frame_ += static_cast<int64_t>(timing.ticks) * timing.tick_frames;
    return timing;
}

}  // namespace yolka
