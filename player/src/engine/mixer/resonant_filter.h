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

// What the filter needs of a voice's frames, gathered before the filter runs so that several
// voices' filters can run side by side: the interpolated sample at values[k] (the filter's output
// once filter_lanes has run), the two gains at gains[2 * k] and gains[2 * k + 1], and how many
// frames it holds.
struct FilterCapture {
    float* values;
    float* gains;
    int frames;
};

// Gathers `count` frames from `pos` on into `capture` from its frame `first` on, as mix_filtered
// would take them, and returns the position after them.
uint64_t capture_filtered(const int16_t* data, uint64_t pos, uint64_t step, bool backward,
                          FilterCapture& capture, int first, int count, float left, float right,
                          float left_step, float right_step);

// Runs the filters of up to sixteen voices side by side over `frames` frames (a multiple of 4; the
// captures of all lanes in use, in fours, hold that many values, zeros past a voice's own): each
// capture's values turn into the filter's outputs, frame for frame as mix_filtered computes them,
// and each voice keeps its last two outputs as of its own capture's end.
void filter_lanes(MixVoice* const* voices, const FilterCapture* captures, int lanes, int frames);

// Adds a filtered capture's outputs times its gains into `out`, as mix_filtered adds them.
void add_filtered(const FilterCapture& capture, float* out);

}  // namespace yolka

#endif
