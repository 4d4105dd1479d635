/*
 * Each draw scrambles the old state into a number and steps the state, so the seed alone fixes the
 * sequence.
 */
#include "snow_random.h"

namespace yolka {

SnowRandom::SnowRandom(uint64_t seed) {
    next_bits();
    state_ += seed;
    next_bits();
}

uint32_t SnowRandom::next_bits() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005u + increment;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<uint32_t>(old >> 59);
    // When rotation is 0 the mask turns a shift by 32, which is undefined, into a shift by 0.
    return (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
}

int32_t SnowRandom::next() {
    return static_cast<int32_t>(next_bits() >> 1);
}

}  // namespace yolka
