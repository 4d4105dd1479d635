#include "pcm16.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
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
#elif defined(__wasm_simd128__)
    // The same in WebAssembly: the pseudo-maximum keeps its first operand for NaN, and the
    // rounding is its own instruction (nearest, ties to even).
    const v128_t lowest = wasm_f32x4_splat(-32768.0f);
    const v128_t highest = wasm_f32x4_splat(32767.0f);
    auto convert = [&](const float* at) {
        const v128_t clamped =
            wasm_f32x4_pmin(highest, wasm_f32x4_pmax(lowest, wasm_v128_load(at)));
        return wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(clamped));
    };
    for (; i + 8 <= count; i += 8) {
        wasm_v128_store(destination + i,
                        wasm_i16x8_narrow_i32x4(convert(source + i), convert(source + i + 4)));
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
