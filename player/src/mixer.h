// Software mixer: voices playing samples, resampled with linear interpolation, looped and
// volume-ramped into a stereo float buffer.
#ifndef YOLKA_PLAYER_MIXER_H
#define YOLKA_PLAYER_MIXER_H

#include <cstdint>

#include "player/player.h"

namespace yolka {

struct MixVoice {
    int32_t index;
    int32_t volume;
    int32_t frequency;
    int32_t pan;
    int32_t mix_volume;
    int32_t mix_pan;
    uint32_t start_offset;
    Sample* sample;  // null: silent
    int32_t left_target;
    int32_t right_target;
    uint32_t position;
    uint32_t position_frac;
    uint32_t increment_frac;
    int32_t increment;
    int32_t direction;  // 1 forward, anything else backward
    int32_t ramp_left_target;
    int32_t ramp_right_target;
    int32_t left_level;  // 24.8
    int32_t right_level;
    float left_step;
    float right_step;
    int32_t ramp_frames;
};

inline constexpr int voice_count = 256;
inline constexpr int mixed_voice_count = 64;

extern MixVoice voices[voice_count];

// Frames per volume ramp and its reciprocal; set when playback starts.
extern int32_t ramp_length;
extern float ramp_reciprocal;

// Adds voices 0..63 into `frames` stereo frames starting at `buffer` and advances them.
void mix_voices(float* buffer, int frames);

}  // namespace yolka

#endif
