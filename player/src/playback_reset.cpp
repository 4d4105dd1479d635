/*
 * Rebuilds the state a song starts from: the ramp settings, blank voices, the song's counters and
 * tempo, and last its channels, which point into the voice pool.
 */
#include "playback_reset.h"

#include <algorithm>

#include "channels.h"
#include "mixer.h"
#include "settings.h"

namespace yolka {

void reset_playback(Module& module) {
    // Scales 128 frames at 44100 Hz to the mix rate, so the result here is 128.
    ramp_length = mix_rate * 128 / 44100;
    ramp_reciprocal = 1.0f / static_cast<float>(ramp_length);

    for (int i = 0; i < voice_count; ++i) {
        voices[i] = MixVoice{};
        voices[i].index = i;
        voices[i].increment = 1;
    }

    module.global_volume = module.initial_global_volume;
    module.next_order = -1;
    module.next_row = -1;
    module.speed = module.default_speed;
    module.row = 0;
    module.order_position = 0;
    module.samples_to_tick = 0;
    module.tick = 0;
    module.pattern_delay_ticks = 0;
    module.time_ms = 0;
    set_bpm(module, module.default_bpm);

    // A negative channel count becomes 0 and binds nothing.
    const int used = std::clamp<int>(module.channel_count, 0, channel_limit);
    for (int i = 0; i < used; ++i) {
        channels[i] = MusicChannel{};
        channels[i].voice = &voices[i];
    }
}

}  // namespace yolka
