#include "seek_snapshots.h"

#include <algorithm>
#include <cstring>

#include "format.h"
#include "playback_reset.h"
#include "replay.h"

namespace yolka {

namespace {

// Some seconds of blocks between snapshots: a seek runs at most that far silently (about a
// millisecond for 32 busy tracks), and the first seek into a long song makes few of them.
constexpr int64_t snapshot_seconds = 8;
// Past this many snapshots every other one goes and the interval doubles.
constexpr size_t snapshot_limit = 2048;

}  // namespace

TickInfo tick_info_after(const Module& song, int32_t tick) {
    const int32_t order = song.order_position;
    const int32_t pattern = order >= 0 && order < 256 ? song.order_table[order] : 0;
    return TickInfo{order, pattern, song.row, tick, song.speed, song.bpm};
}

SeekSnapshots::SeekSnapshots(const Module& song, int32_t rate, std::vector<int8_t*> finetunes,
                             std::vector<int8_t> loaded)
    : song_(song),
      block_frames_(block_frames_at(rate)),
      interval_(std::max<int64_t>(snapshot_seconds * rate / block_frames_at(rate), 1)),
      finetunes_(std::move(finetunes)),
      own_finetunes_(std::move(loaded)) {
    engine_.song = &song_;
    engine_.rate = rate;
    // Only snapshots read this engine's voices.
    engine_.defer_steady = true;
    reset_playback(engine_);
    playing_ = tick_info_after(song_, 0);
}

void SeekSnapshots::swap_finetunes() {
    for (size_t i = 0; i < finetunes_.size(); ++i) std::swap(*finetunes_[i], own_finetunes_[i]);
}

void SeekSnapshots::take() {
    settle_voices(engine_);
    std::unique_ptr<Snapshot> snapshot(new Snapshot);
    snapshot->block = next_block_;
    snapshot->playing = playing_;
    snapshot->song = song_;
    snapshot->channels_touched = engine_.channels_touched;
    if (format_of(song_).background_notes) {
        const int32_t n = engine_.channels_touched;
        snapshot->channels.assign(engine_.channels, engine_.channels + n);
        snapshot->voices.assign(engine_.voices, engine_.voices + n);
        snapshot->partners.assign(engine_.voices + engine_channel_count,
                                  engine_.voices + engine_channel_count + n);
    } else {
        snapshot->channels.assign(engine_.channels, engine_.channels + engine_.channels_in_use);
        snapshot->voices.assign(engine_.voices, engine_.voices + engine_.voices_in_use);
    }
    snapshot->finetunes = own_finetunes_;
    snapshots_.push_back(std::move(snapshot));
    if (snapshots_.size() >= snapshot_limit) {
        // Keep the ones on the doubled interval (the first always is).
        std::vector<std::unique_ptr<Snapshot>> kept;
        for (auto& s : snapshots_) {
            if (s->block % (2 * interval_) == 0) kept.push_back(std::move(s));
        }
        snapshots_ = std::move(kept);
        interval_ *= 2;
    }
}

void SeekSnapshots::play_block() {
    if (next_block_ % interval_ == 0 &&
        (snapshots_.empty() || snapshots_.back()->block < next_block_)) {
        take();
    }
    swap_finetunes();
    mix_song(engine_, nullptr, block_frames_, [this](int32_t) {
        const int32_t tick = song_.tick;
        replay_tick(engine_);
        playing_ = tick_info_after(song_, tick);
    });
    swap_finetunes();
    ++next_block_;
}

const Snapshot* SeekSnapshots::before(int64_t block) {
    while (next_block_ <= block) play_block();
    const auto after = std::upper_bound(
        snapshots_.begin(), snapshots_.end(), block,
        [](int64_t b, const std::unique_ptr<Snapshot>& s) { return b < s->block; });
    return after == snapshots_.begin() ? nullptr : (after - 1)->get();
}

void SeekSnapshots::restore(const Snapshot& snapshot, Engine& engine) const {
    *engine.song = snapshot.song;
    std::copy(snapshot.channels.begin(), snapshot.channels.end(), engine.channels);
    std::copy(snapshot.voices.begin(), snapshot.voices.end(), engine.voices);
    engine.channels_touched = snapshot.channels_touched;
    if (format_of(*engine.song).background_notes) {
        std::copy(snapshot.partners.begin(), snapshot.partners.end(),
                  engine.voices + engine_channel_count);
        // The channels not touched yet at the snapshot are as playback started.
        for (int i = snapshot.channels_touched; i < engine_channel_count; ++i) {
            reset_voice(engine.voices[i], i);
            reset_voice(engine.voices[i + engine_channel_count], i + engine_channel_count);
            engine.channels[i] = MusicChannel{};
            engine.channels[i].voice = &engine.voices[i];
        }
    }
    // The channels' voices point into the silent engine's pool: move them to the engine's.
    for (size_t i = 0; i < snapshot.channels.size(); ++i) {
        MusicChannel& channel = engine.channels[i];
        if (channel.voice != nullptr)
            channel.voice = engine.voices + (channel.voice - engine_.voices);
    }
    for (size_t i = 0; i < finetunes_.size(); ++i) *finetunes_[i] = snapshot.finetunes[i];
}

}  // namespace yolka
