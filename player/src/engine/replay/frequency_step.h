// Frequencies in Hz as voice steps (32.32 frames of the sample per output frame) at one output
// rate, without a division per frequency change.
#ifndef YOLKA_PLAYER_FREQUENCY_STEP_H
#define YOLKA_PLAYER_FREQUENCY_STEP_H

#include <cstdint>

namespace yolka {

// floor(frequency * 2^32 / rate) by one multiplication, for every frequency below 256 * 2^b,
// where 2^b is the least power of two not below the rate (so every frequency the voice update
// lets through: at most 256 * rate - 1), and for rates up to 2^22.
//
// Why it is exact: take n = frequency * 2^32, below 2^N with N = 40 + b, and the multiplier
// m = ceil(2^(N + b) / rate), so m * rate = 2^(N + b) + e with 0 <= e < rate <= 2^b. Then
// n * m / 2^(N + b) = n / rate + n * e / (rate * 2^(N + b)), and the second term is below
// 2^N * 2^b / (rate * 2^(N + b)) = 1 / rate. n / rate lies at least 1 / rate below the next
// whole number, so both have the same floor. Dividing by 2^32 first leaves the shift N + b - 32.
struct StepScale {
    int32_t rate;
    uint64_t multiplier;
    int32_t shift;

    constexpr explicit StepScale(int32_t frames_per_second)
        : rate(frames_per_second), multiplier(0), shift(0) {
        int b = 0;
        while ((int64_t{1} << b) < rate) ++b;
        const int total = 40 + 2 * b;  // N + b
        using u128 = unsigned __int128;
        multiplier = static_cast<uint64_t>(((u128{1} << total) + static_cast<u128>(rate) - 1) /
                                           static_cast<u128>(rate));
        shift = total - 32;
    }

    constexpr uint64_t step(uint32_t frequency) const {
        return static_cast<uint64_t>((static_cast<unsigned __int128>(frequency) * multiplier) >>
                                     shift);
    }
};

}  // namespace yolka

#endif
