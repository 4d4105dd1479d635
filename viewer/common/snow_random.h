// The snow's own random numbers: one sequence on every platform and C library, so a frame
// depends only on how many frames came before it and on the input.
#ifndef YOLKA_VIEWER_SNOW_RANDOM_H
#define YOLKA_VIEWER_SNOW_RANDOM_H

#include <cstdint>

namespace yolka {

// PCG32 (XSH RR, 64-bit state): small, fast and well distributed, with every step defined by
// unsigned arithmetic alone.
class SnowRandom {
  public:
    static constexpr uint64_t default_seed = 20260101;

    explicit SnowRandom(uint64_t seed = default_seed);
    // The next number, 0 to 2^31 - 1.
    int32_t next();

  private:
    uint32_t next_bits();

    uint64_t state_ = 0;
    static constexpr uint64_t increment = 1442695040888963407u;  // any odd number
};

}  // namespace yolka

#endif
