// The last step of every mix: floats on the 16-bit scale to 16-bit samples.
#ifndef YOLKA_PLAYER_PCM16_H
#define YOLKA_PLAYER_PCM16_H

#include <cstdint>

namespace yolka {

// Converts `frames` stereo frames of floats to 16-bit, rounding to nearest (ties to even) and
// clamping.
void clip_to_pcm16(int16_t* destination, const float* source, int32_t frames);

}  // namespace yolka

#endif
