// One playing song: the song and everything that changes while it plays (channels, voices, ramp
// and rate). Nothing of a playing song lives outside this record, so any number of songs play
// at once, each through its own Engine.
#ifndef YOLKA_PLAYER_ENGINE_H
#define YOLKA_PLAYER_ENGINE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "channels.h"
#include "frequency_step.h"
#include "mixer.h"
#include "player/player.h"
#include "settings.h"

namespace yolka {

struct Engine {
    Module* song = nullptr;
    int32_t rate = mix_rate;
    float frame_time = 1.0f / static_cast<float>(mix_rate);
    // Frames per volume ramp and its reciprocal; set with the rate when playback starts.
    int32_t ramp_length = mix_rate * 128 / 44100;
    float ramp_reciprocal = 1.0f / static_cast<float>(mix_rate * 128 / 44100);
    uint64_t muted_tracks = 0;  // bit i: track i plays unheard
    StepScale steps{mix_rate};  // frequencies to voice steps at `rate`
    // Silent runs let steady voices off until settled (see advance_voices): for an engine whose
    // voices only its own replay (which settles what it touches) and settle_voices' callers read.
    bool defer_steady = false;
    // Channels and voices the song uses (set when playback starts): XM, MOD and S3M the first
    // channel_limit channels and mixed_voice_count voices, IT all of them.
    int32_t channels_in_use = channel_limit;
    int32_t voices_in_use = mixed_voice_count;
    // IT: the channels below this have played something since playback started; those above it
    // (and their voices i and i + engine_channel_count) are as reset_playback left them.
    int32_t channels_touched = 0;
    MusicChannel channels[engine_channel_count]{};
    MixVoice voices[voice_count]{};
    // The mixer's room for the filtered voices it runs side by side (see mix_voices).
    std::vector<float> filter_scratch;
};

// The voice after `index` that can sound: IT (which has the whole pool in use) skips the voices of
// the channels not touched yet, from channels_touched to engine_channel_count and on from
// engine_channel_count + channels_touched. Loops run `for (i = 0; i < voices_in_use; i =
// next_voice(engine, i))`.
inline int next_voice(const Engine& engine, int index) {
    const int next = index + 1;
    if (engine.voices_in_use < voice_count) return next;
    if (next >= engine.channels_touched && next < engine_channel_count) return engine_channel_count;
    if (next >= engine_channel_count + engine.channels_touched) return voice_count;
    return next;
}

// 20 ms of frames at the engine's rate, rounded up to a multiple of 4: the unit in which the song
// is mixed. Ramp levels are rounded where a run of frames ends, so the output depends on where
// the blocks fall; every renderer cuts the song into the same blocks from its first frame.
inline int32_t block_frames_at(int32_t rate) {
    return ((rate * 20 / 1000) + 3) & ~3;
}

// Sets what follows from the rate (ramp, step scale), then the resets that start every playback:
// all voices, the song's playback fields (with the tempo at its default) and its channels bound to
// voices.
void reset_playback(Engine& engine);

// One tick of the engine's song (the tick driver).
void replay_tick(Engine& engine);

// Mixes the next `frames` frames of the song into `mix` (added to what is there) or, with a null
// `mix`, moves every voice on exactly as mixing would, without a sound. Each tick that falls due
// runs through `tick(offset)`, offset being the frame of `mix` where the tick starts; the caller
// decides what a tick is (the song's own callback, or replay_tick with its own watching).
template <typename Tick>
void mix_song(Engine& engine, float* mix, int32_t frames, Tick&& tick) {
    Module* song = engine.song;
    int32_t done = 0;
    int32_t left = song->samples_to_tick;
    while (done < frames) {
        if (left <= 0) {
            tick(done);
            // Read after the tick: a tempo change governs the length of its own tick. A tick
            // of no length would never finish the block.
            left = std::max(song->samples_per_tick, 1);
        }
        const int32_t run = std::min(left, frames - done);
        if (mix != nullptr) {
            mix_voices(engine, mix + static_cast<size_t>(done) * 2, run);
        } else {
            advance_voices(engine, run);
        }
        // The single-precision frame time times 1000, multiplied out without rounding to single
        // precision in between: 882 frames at 44100 Hz come to 19.9999996, so 19. The count
        // wraps after 24 days rather than overflow.
        const double run_ms =
            static_cast<double>(run) * static_cast<double>(engine.frame_time) * 1000.0;
        song->time_ms = static_cast<int32_t>(static_cast<uint32_t>(song->time_ms) +
                                             static_cast<uint32_t>(run_ms));
        done += run;
        left -= run;
    }
    song->samples_to_tick = left;
}

}  // namespace yolka

#endif
