#include "channels.h"

#include "settings.h"

namespace yolka {

namespace {

// The tempo a song gets when its header names none that can be played.
constexpr int32_t fallback_bpm = 125;

}  // namespace

void set_bpm(Module& module, int32_t bpm) {
    set_bpm(module, bpm, mix_rate);
}

void set_bpm(Module& module, int32_t bpm, int32_t rate) {
    // A tempo of 0 or below would leave no usable tick length; play such a song at the usual one.
    if (bpm <= 0) bpm = fallback_bpm;
    module.bpm = bpm;
    // Left to right in double, with the two factors as the single-precision constants they are.
    const double frames =
        1000.0 / (bpm * static_cast<double>(0.4f)) * rate * static_cast<double>(0.001f);
    const int32_t whole = static_cast<int32_t>(frames);
    // The block fill counts ticks down by this figure and relies on it being at least 1.
    module.samples_per_tick = whole < 1 ? 1 : whole;
}

}  // namespace yolka
