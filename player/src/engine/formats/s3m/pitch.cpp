// ScreamTracker's periods: an octave table in quarters of the Amiga's periods, scaled by the
// sample's middle-C rate and halved for each octave up.
#include <algorithm>
#include <cstdlib>

#include "s3m_rules.h"

namespace yolka {

namespace {

constexpr int32_t octave_periods[12] = {1712, 1616, 1524, 1440, 1356, 1280,
                                        1208, 1140, 1076, 1016, 960,  907};
constexpr uint32_t finetune_rates[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                                         8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};

// The Amiga's range, B-3 to C-1, in quarters.
constexpr int32_t amiga_highest = 113 * 4;
constexpr int32_t amiga_lowest = 856 * 4;
// Without the Amiga's limits the period still keeps to what the voice can play.
constexpr int32_t period_floor = 64;
constexpr int32_t period_ceiling = 0x7FFF;

}  // namespace

int32_t s3m_period(int note, uint32_t rate) {
    note = std::clamp(note, 0, 119);
    if (rate == 0) rate = 8363;
    // The octave's shift comes after the scaling: shifting the table's value first would leave
    // high notes sharp by up to a few percent, which neither openmpt123 nor xmp plays.
    const int64_t scaled = (int64_t{8363} * 16 * octave_periods[note % 12]) >> (note / 12);
    return static_cast<int32_t>(scaled / rate);
}

uint32_t s3m_finetune_rate(int finetune) {
    return finetune_rates[finetune & 15];
}

int32_t s3m_clamp_period(const Module& module, int32_t period) {
    if ((module.format_flags & s3m_amiga_limits) != 0) {
        return std::clamp(period, amiga_highest, amiga_lowest);
    }
    return std::clamp(period, period_floor, period_ceiling);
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
