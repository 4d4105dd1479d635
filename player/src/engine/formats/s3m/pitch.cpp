// ScreamTracker's periods, in 64ths of its own (which are quarters of the Amiga's), on a clock 64
// times FastTracker 2's. A note's period gives its equal-tempered pitch, middle C at the sample's
// rate: ScreamTracker's integer octave table would leave the A's 0.2 % sharp and a sample at
// 44100 Hz up to 0.5 %, which xmp does not play (nor openmpt123 for songs of most trackers).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "s3m_rules.h"

namespace yolka {

namespace {

// 2^(semitone / 12), written out so that every platform computes the same periods (the octave
// is an exact power of two on top).
constexpr double semitone_ratios[12] = {
    1.0,
    1.0594630943592953,
    1.122462048309373,
    1.189207115002721,
    1.2599210498948732,
    1.3348398541700344,
    1.4142135623730951,
    1.4983070768766815,
    1.5874010519681994,
    1.681792830507429,
    1.7817974362806785,
    1.8877486253633868,
};
constexpr uint32_t finetune_rates[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                                         8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};

// The Amiga's range, B-3 to C-1.
constexpr int32_t amiga_highest = 113 * 4 * s3m_period_steps;
constexpr int32_t amiga_lowest = 856 * 4 * s3m_period_steps;
// Without the Amiga's limits the period may slide up to 0, where the note stops; what is heard
// is held at 64 above.
constexpr int32_t period_floor = 64 * s3m_period_steps;
constexpr int32_t period_ceiling = 0x7FFF * s3m_period_steps;
// Far above any note's, and far from overflowing when a slide moves it.
constexpr double period_top = 1 << 30;

}  // namespace

int32_t s3m_period(int note, uint32_t rate) {
    note = std::clamp(note, 0, 119);
    if (rate == 0) rate = 8363;
    // The period whose whole frequency in Hz (the voice's) is the note's, rounded: the clock's
    // 64ths leave room for it but at the highest frequencies.
    const double ratio = std::ldexp(semitone_ratios[note % 12], note / 12 - 4);
    const double hz = std::round(rate * ratio);
    if (hz < 1) return static_cast<int32_t>(period_top);
    return static_cast<int32_t>(std::min(std::floor(s3m_clock / hz), period_top));
}

uint32_t s3m_finetune_rate(int finetune) {
    return finetune_rates[finetune & 15];
}

int32_t s3m_clamp_period(const Module& module, int32_t period) {
    if ((module.format_flags & s3m_amiga_limits) != 0) {
        return std::clamp(period, amiga_highest, amiga_lowest);
    }
    return std::min(period, period_ceiling);
}

int32_t s3m_heard_offset(const Module& module, int32_t period, int32_t offset) {
    if ((module.format_flags & s3m_amiga_limits) != 0) return offset;
    return std::max(period + offset, period_floor) - period;
}

int32_t s3m_semitone_period(int32_t period, uint32_t rate) {
    int32_t best = period;
    int32_t distance = -1;
    for (int note = 0; note < 120; ++note) {
        const int32_t candidate = s3m_period(note, rate);
        const int32_t d = std::abs(candidate - period);
        if (distance < 0 || d < distance) {
            best = candidate;
            distance = d;
        }
    }
    return best;
}

}  // namespace yolka
