// The module_* operations play one song at a time; what they play lives in one Engine here.
// The names below give the tick driver, the mixer and the resets their one-song form on it.
#include "default_instance.h"

#include "mixer.h"
#include "playback_reset.h"
#include "replay.h"

namespace yolka {

Engine default_engine;

MusicChannel (&channels)[engine_channel_count] = default_engine.channels;
MixVoice (&voices)[voice_count] = default_engine.voices;
int32_t& ramp_length = default_engine.ramp_length;
float& ramp_reciprocal = default_engine.ramp_reciprocal;

void mix_voices(float* buffer, int frames) {
    mix_voices(default_engine, buffer, frames);
}

void reset_playback(Module& module) {
    default_engine.song = &module;
    reset_playback(default_engine);
}

void module_tick(Module* module) {
    if (module == nullptr) return;
    default_engine.song = module;
    replay_tick(default_engine);
}

}  // namespace yolka
