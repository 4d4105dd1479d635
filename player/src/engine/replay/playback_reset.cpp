/*
 * Brings an engine and the song it holds back to the start. What follows from the output rate
 * comes first, then the voices, the song's position and tempo, and last the channels, each tied to
 * the voice of its own index. engine.song must be set before the call.
 */
#include "playback_reset.h"

#include <algorithm>

#include "channels.h"
#include "engine.h"
#include "format.h"
#include "mixer.h"
#include "song_position.h"

namespace yolka {

void reset_playback(Engine& engine) {
    engine.frame_time = 1.0f / static_cast<float>(engine.rate);
    // 128 frames at 44100 Hz, scaled to the rate: 48000 gives 139. Below 345 the quotient is 0,
    // and the minimum of 1 keeps the reciprocal finite.
    engine.ramp_length = std::max(engine.rate * 128 / 44100, 1);
    engine.ramp_reciprocal = 1.0f / static_cast<float>(engine.ramp_length);
    engine.steps = StepScale(engine.rate);

    for (int i = 0; i < voice_count; ++i) reset_voice(engine.voices[i], i);

    Module& module = *engine.song;
    module.global_volume = module.initial_global_volume;
    module.time_ms = 0;
    reset_song_position(module, engine.rate);

    // The channels past the song's tracks carry IT's background notes: they start empty too.
    const ModuleFormat& format = format_of(module);
    engine.channels_in_use = format.background_notes ? engine_channel_count : channel_limit;
    engine.voices_in_use = format.background_notes ? voice_count : mixed_voice_count;
    const int used = std::clamp<int>(module.channel_count, 0, engine.channels_in_use);
    engine.channels_touched = used;
    for (int i = 0; i < engine.channels_in_use; ++i) {
        MusicChannel& ch = engine.channels[i];
        ch = MusicChannel{};
        // Has to follow the assignment above, which overwrites the whole channel.
        ch.voice = &engine.voices[i];
        if (format.track_pan != nullptr && i < used) {
            ch.pan = ch.track_pan = format.track_pan(module, i);
        }
    }
}

}  // namespace yolka
