#include "timeline.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "replay.h"
#include "track_row.h"

namespace yolka {
namespace {

// A few seconds of blocks between snapshots: a seek runs at most that far silently (a fraction of
// a millisecond), and a long song's snapshots stay small.
constexpr int64_t snapshot_seconds = 4;
// Past this many snapshots every other one goes and the interval doubles.
constexpr size_t snapshot_limit = 2048;
constexpr int64_t longest_pass_ms = 3600000;  // YOLKA_LONGEST_PASS_MS

bool pattern_loop_running(const Engine& engine) {
    const int used = tracks_in_use(*engine.song);
    for (int i = 0; i < used; ++i) {
        if (engine.channels[i].loop_count != 0) return true;
    }
    return false;
}

}  // namespace

TickInfo tick_info_after(const Module& song, int32_t tick) {
    const int32_t order = song.order_position;
    const int32_t pattern = order >= 0 && order < 256 ? song.order_table[order] : 0;
    return TickInfo{order, pattern, song.row, tick, song.speed, song.bpm};
}

Timeline::Timeline(Module& song, int32_t rate, std::vector<int8_t*> finetunes)
    : scan_song_(song),
      block_frames_(block_frames_at(rate)),
      longest_pass_frames_(longest_pass_ms * rate / 1000),
      first_row_(static_cast<size_t>(orders_in_use(song)) * 256, -1),
      snapshot_interval_(std::max<int64_t>(snapshot_seconds * rate / block_frames_at(rate), 1)),
      finetunes_(std::move(finetunes)) {
    scan_.song = &scan_song_;
    scan_.rate = rate;
    // Only snapshots read the scanner's voices.
    scan_.defer_steady = true;
    reset_playback(scan_);
    playing_ = tick_info_after(scan_song_, 0);
    for (int8_t* f : finetunes_) scan_finetunes_.push_back(*f);
}

void Timeline::swap_finetunes(std::vector<int8_t>& other) const {
    for (size_t i = 0; i < finetunes_.size(); ++i) std::swap(*finetunes_[i], other[i]);
}

PassStart Timeline::pass_signature() const {
    const Module& m = scan_song_;
    PassStart s{};
    s.order = m.order_position;
    s.row = m.row;
    s.tick = m.tick;
    s.speed = m.speed;
    s.bpm = m.bpm;
    s.delay = m.pattern_delay_ticks;
    s.next_order = m.next_order;
    s.next_row = m.next_row;
    for (int i = 0; i < channel_limit; ++i) {
        s.loop_row[i] = scan_.channels[i].loop_row;
        s.loop_count[i] = scan_.channels[i].loop_count;
    }
    return s;
}

void Timeline::end_pass(int64_t frame) {
    pass_starts_.push_back(frame);
    played_.reset();
    if (period_from_ >= 0) return;
    signatures_.push_back(pass_signature());
    const size_t n = signatures_.size();
    if (n >= 2 && signatures_[n - 1] == signatures_[n - 2]) {
        // Passes n - 1 and n began alike: n - 1 and all after it are equally long.
        period_from_ = static_cast<int64_t>(n) - 1;
        period_ = pass_starts_[n] - pass_starts_[n - 1];
    }
}

void Timeline::take_snapshot() {
    settle_voices(scan_);
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->block = scan_block_;
    snapshot->playing = playing_;
    snapshot->song = scan_song_;
    std::memcpy(snapshot->channels, scan_.channels, sizeof snapshot->channels);
    std::memcpy(snapshot->voices, scan_.voices, sizeof snapshot->voices);
    snapshot->finetunes = scan_finetunes_;
    snapshots_.push_back(std::move(snapshot));
    if (snapshots_.size() >= snapshot_limit) {
        // Keep the ones on the doubled interval (the first always is).
        std::vector<std::unique_ptr<Snapshot>> kept;
        for (auto& s : snapshots_) {
            if (s->block % (2 * snapshot_interval_) == 0) kept.push_back(std::move(s));
        }
        snapshots_ = std::move(kept);
        snapshot_interval_ *= 2;
    }
}

bool Timeline::scan_block() {
    if (out_of_memory_) return false;
    try {
        if (scan_block_ % snapshot_interval_ == 0 &&
            (snapshots_.empty() || snapshots_.back()->block < scan_block_)) {
            take_snapshot();
        }
        const int64_t base = scan_block_ * block_frames_;
        swap_finetunes(scan_finetunes_);
        mix_song(scan_, nullptr, block_frames_, [&](int32_t offset) {
            const int64_t frame = base + offset;
            Module& m = scan_song_;
            if (frame - pass_starts_.back() >= longest_pass_frames_) end_pass(frame);
            const bool row_tick = m.tick == 0;
            const bool in_loop = row_tick && pattern_loop_running(scan_);
            const int32_t tick = m.tick;
            replay_tick(scan_);
            playing_ = tick_info_after(m, tick);
            if (!row_tick) return;
            const size_t key = (static_cast<size_t>(m.order_position & 0xFF) << 8) |
                               static_cast<size_t>(m.row & 0xFF);
            if (played_[key] && !in_loop) end_pass(frame);
            played_[key] = true;
            if (pass_starts_.size() == 1 && key < first_row_.size() && first_row_[key] < 0) {
                first_row_[key] = frame;
            }
        });
        swap_finetunes(scan_finetunes_);
        ++scan_block_;
        return true;
    } catch (const std::bad_alloc&) {
        out_of_memory_ = true;
        return false;
    }
}

int64_t Timeline::pass_start(int64_t pass) {
    for (;;) {
        if (period_from_ >= 0 && pass >= period_from_) {
            return pass_starts_[static_cast<size_t>(period_from_)] +
                   (pass - period_from_) * period_;
        }
        if (pass < static_cast<int64_t>(pass_starts_.size())) {
            return pass_starts_[static_cast<size_t>(pass)];
        }
        if (!scan_block()) return -1;
    }
}

int64_t Timeline::pass_at(int64_t frame) {
    // Scan until the frame lies inside a known pass.
    for (;;) {
        if (period_from_ >= 0) {
            const int64_t periodic_start = pass_starts_[static_cast<size_t>(period_from_)];
            if (frame >= periodic_start) return period_from_ + (frame - periodic_start) / period_;
        }
        if (scan_block_ * block_frames_ > frame || period_from_ >= 0) break;
        if (!scan_block()) break;
    }
    const auto after = std::upper_bound(pass_starts_.begin(), pass_starts_.end(), frame);
    return static_cast<int64_t>(after - pass_starts_.begin()) - 1;
}

int64_t Timeline::first_row_frame(int order, int row) {
    if (order < 0 || order >= orders_in_use(scan_song_) || row < 0 || row >= 256) return -1;
    // Known once the first pass has ended.
    if (pass_start(1) < 0) return -1;
    return first_row_[static_cast<size_t>(order) * 256 + static_cast<size_t>(row)];
}

const Snapshot* Timeline::snapshot_before(int64_t block) {
    while (scan_block_ <= block) {
        if (!scan_block()) return nullptr;
    }
    const auto after = std::upper_bound(
        snapshots_.begin(), snapshots_.end(), block,
        [](int64_t b, const std::unique_ptr<Snapshot>& s) { return b < s->block; });
    return after == snapshots_.begin() ? nullptr : (after - 1)->get();
}

void Timeline::restore(const Snapshot& snapshot, Engine& engine) const {
    *engine.song = snapshot.song;
    std::memcpy(engine.channels, snapshot.channels, sizeof snapshot.channels);
    std::memcpy(engine.voices, snapshot.voices, sizeof snapshot.voices);
    // The channels' voices point into the scanner's pool: move them to the engine's.
    for (MusicChannel& channel : engine.channels) {
        if (channel.voice != nullptr)
            channel.voice = engine.voices + (channel.voice - scan_.voices);
    }
    for (size_t i = 0; i < finetunes_.size(); ++i) *finetunes_[i] = snapshot.finetunes[i];
}

}  // namespace yolka
