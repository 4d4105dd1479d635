#include "pcm16.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yolka {

void clip_to_pcm16(int16_t* destination, const float* source, int32_t frames) {
    if (frames <= 0 || destination == nullptr || source == nullptr) return;
    const int32_t count = frames * 2;
    int32_t i = 0;
#if defined(__SSE2__)
    // Clamped first (NaN becomes -32768, as below), then converted with the default rounding
    // mode: nearest, ties to even.
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    auto convert = [&](const float* at) {
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(at), lowest), highest));
    };
    for (; i + 8 <= count; i += 8) {
        const __m128i low = convert(source + i);
        const __m128i high = convert(source + i + 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packs_epi32(low, high));
    }
#endif
    // Clamping first gives the same result as rounding first. Adding and taking away 1.5 * 2^23
    // leaves no fraction bits, so the sum rounds to the nearest integer, ties to even.
    constexpr float rounder = 12582912.0f;
    for (; i < count; ++i) {
        float value = source[i];
        if (!(value > -32768.0f)) value = -32768.0f;  // also catches NaN
        if (value > 32767.0f) value = 32767.0f;
        destination[i] = static_cast<int16_t>((value + rounder) - rounder);
    }
}

}  // namespace yolka
