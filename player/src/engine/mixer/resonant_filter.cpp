// IT's resonant filter, as measured on a reference player: with r = rate / (2 pi f_c) and a
// damping q = 10^(-resonance * 24 / (128 * 20)) / 2, d = 2qr + 2q - 1 (its (1 - 2q) / r part held
// at 2 at most, which keeps it stable when the cut-off nears the rate), e = r^2, and
// a = 1 / (1 + d + e), b = (d + 2e) / (1 + d + e), c = -e / (1 + d + e). What it feeds back is
// held within twice the 16-bit sample range, so a loud note at the resonance peak stays about
// there rather than ringing far beyond; the output itself is not clipped, which would flatten
// the peaks into a crackle.
//
// Determinism: the coefficients take basic double operations only, rounded once to float, and
// the per-frame sums are plain float products and sums. None of the targets (x86-64 and mingw on
// the baseline instruction set, WebAssembly) has a fused multiply-add to contract them into.
#include "resonant_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yolka {

namespace {

// 2^x: the whole part exactly, the rest by its series (more terms than double precision needs).
double power_of_two(double x) {
    const double whole = std::floor(x);
    const double y = (x - whole) * 0.6931471805599453;  // ln 2
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 18; ++i) {
        term = term * y / i;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(whole));
}

}  // namespace

FilterCoefficients resonant_filter(int32_t cutoff256, int32_t resonance, int32_t rate) {
    constexpr double two_pi = 6.283185307179586;
    constexpr double log2_10 = 3.321928094887362;
    const double hz = 110.0 * power_of_two(0.25 + cutoff256 / (24.0 * 256.0));
    const double r = rate / (two_pi * hz);
    const double q = power_of_two(-resonance * (24.0 / (128.0 * 20.0)) * log2_10 - 1.0);
    double t = (1.0 - 2.0 * q) / r;
    if (t > 2.0) t = 2.0;
    const double d = (2.0 * q - t) * r;
    const double e = r * r;
    const double n = 1.0 + d + e;
    return {static_cast<float>(1.0 / n), static_cast<float>((d + 2.0 * e) / n),
            static_cast<float>(-e / n)};
}

uint64_t mix_filtered(MixVoice& v, const int16_t* data, uint64_t pos, uint64_t step, bool backward,
                      float* out, int count, float left, float right, float left_step,
                      float right_step) {
    const float a = v.filter_a;
    const float b = v.filter_b;
    const float c = v.filter_c;
    float y1 = v.filter_y1;
    float y2 = v.filter_y2;
    for (int k = 0; k < count; ++k) {
        int16_t x[2];
        std::memcpy(x, data + static_cast<uint32_t>(pos >> 32), sizeof x);
        // The fraction's top 24 bits, as the unfiltered mix takes it.
        const float fraction = static_cast<float>(static_cast<uint32_t>(pos) >> 8) * 0x1p-24f;
        const float value = static_cast<float>(x[0]) + static_cast<float>(x[1] - x[0]) * fraction;
        const float y = a * value + b * y1 + c * y2;
        y2 = y1;
        y1 = std::clamp(y, -65536.0f, 65535.0f);
        if (out != nullptr) {
            const float kf = static_cast<float>(k);
            out[2 * k] += y * (left + kf * left_step);
            out[2 * k + 1] += y * (right + kf * right_step);
        }
        pos = backward ? pos - step : pos + step;
    }
    v.filter_y1 = y1;
    v.filter_y2 = y2;
    return pos;
}

}  // namespace yolka
