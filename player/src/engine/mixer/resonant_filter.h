// The resonant low-pass filter a voice may carry (Impulse Tracker's): two poles,
// y[n] = a x[n] + b y[n-1] + c y[n-2], run on the voice's interpolated sample before its gains.
#ifndef YOLKA_PLAYER_RESONANT_FILTER_H
#define YOLKA_PLAYER_RESONANT_FILTER_H

#include <cstdint>

#include "mixer.h"

namespace yolka {

struct FilterCoefficients {
    float a, b, c;
};

// The coefficients for a cut-off of 0..127 in 1/256 steps (110 * 2^(0.25 + cutoff / 24) Hz) and a
// resonance of 0..127, at `rate` frames a second. The same bits on every platform: only basic
// operations, no library powers.
FilterCoefficients resonant_filter(int32_t cutoff256, int32_t resonance, int32_t rate);

// Mixes `count` frames of a filtered voice from `pos` (32.32) on, as mix_frames does for an
// unfiltered one, and returns the position after them. A null `out` runs the filter only, so that
// a voice moved on silently sounds the same afterwards. Gains: left + k * left_step at frame k.
uint64_t mix_filtered(MixVoice& v, const int16_t* data, uint64_t pos, uint64_t step, bool backward,
                      float* out, int count, float left, float right, float left_step,
                      float right_step);

}  // namespace yolka

#endif
