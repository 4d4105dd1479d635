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

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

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

namespace {

FilterCoefficients coefficients(int32_t cutoff256, int32_t resonance, int32_t rate) {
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

}  // namespace

FilterCoefficients resonant_filter(int32_t cutoff256, int32_t resonance, int32_t rate) {
    // A voice asks every tick, mostly for what it asked the tick before: the last answers, a
    // few per thread (each thread plays its own songs), spare the two series.
    struct Answer {
        int32_t cutoff256 = -1;
        int32_t resonance = -1;
        int32_t rate = -1;
        FilterCoefficients f{};
    };
    thread_local Answer answers[64];
    Answer& a = answers[static_cast<uint32_t>(cutoff256 ^ (resonance << 5)) & 63];
    if (a.cutoff256 != cutoff256 || a.resonance != resonance || a.rate != rate) {
        a = {cutoff256, resonance, rate, coefficients(cutoff256, resonance, rate)};
    }
    return a.f;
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

namespace {

typedef float f32x4 __attribute__((vector_size(16)));
typedef int32_t i32x4 __attribute__((vector_size(16)));

// The lanes of four vectors, rows to columns.
inline void transpose(f32x4& r0, f32x4& r1, f32x4& r2, f32x4& r3) {
    const f32x4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const f32x4 t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const f32x4 t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const f32x4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    r0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    r1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    r2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// std::clamp(y, low, high) in each lane (the outputs are never NaN).
inline f32x4 clamp_lanes(f32x4 y, f32x4 low, f32x4 high) {
#if defined(__SSE2__)
    return f32x4(_mm_min_ps(high, _mm_max_ps(low, __m128(y))));
#elif defined(__wasm_simd128__)
    return f32x4(wasm_f32x4_pmin(wasm_f32x4_pmax(v128_t(y), v128_t(low)), v128_t(high)));
#else
    const i32x4 below = y < low;
    y = f32x4((i32x4(low) & below) | (i32x4(y) & ~below));
    const i32x4 above = high < y;
    return f32x4((i32x4(high) & above) | (i32x4(y) & ~above));
#endif
}

// Frames x0 (low half) and x1 (high half) at a position.
inline int32_t load_pair(const int16_t* data, uint64_t pos) {
    int32_t d;
    std::memcpy(&d, data + static_cast<uint32_t>(pos >> 32), 4);
    return d;
}

// A position's fraction, its top 24 bits as a whole number.
inline int32_t fraction_of(uint64_t pos) {
    return static_cast<int32_t>(static_cast<uint32_t>(pos) >> 8);
}

inline bool out_of_range(f32x4 y, f32x4 low, f32x4 high) {
    const i32x4 outside = (y < low) | (high < y);
#if defined(__SSE2__)
    return _mm_movemask_ps(__m128(outside)) != 0;  // one instruction, not four lane reads
#elif defined(__wasm_simd128__)
    return wasm_v128_any_true(v128_t(outside));
#else
    return (outside[0] | outside[1] | outside[2] | outside[3]) != 0;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__wasm__)
#define YOLKA_FILTER_WIDE 1
typedef float f32x8 __attribute__((vector_size(32)));
typedef int32_t i32x8 __attribute__((vector_size(32)));
typedef uint32_t u32x8 __attribute__((vector_size(32)));

// capture_filtered's four-frame loop eight frames a pass, on processors with AVX2: each lane as
// the single frames compute it. Takes whole eights of `count` and returns how many it took;
// `pos` moves on by as many.
__attribute__((target("avx2"))) int capture_wide(const int16_t* data, uint64_t& pos, uint64_t move,
                                                 float* values, float* gains, int count, float left,
                                                 float right, float left_step, float right_step) {
    const auto pair_at = [data](uint64_t p) { return _mm_cvtsi32_si128(load_pair(data, p)); };
    const auto four_pairs = [&](uint64_t p) {
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair_at(p), pair_at(p + move)),
                                  _mm_unpacklo_epi32(pair_at(p + 2 * move), pair_at(p + 3 * move)));
    };
    u32x8 frac;
    for (int j = 0; j < 8; ++j) frac[j] = static_cast<uint32_t>(pos + j * move);
    const uint32_t frac_add = static_cast<uint32_t>(8 * move);
    const f32x8 base = {left, right, left, right, left, right, left, right};
    const f32x8 slope = {left_step, right_step, left_step, right_step,
                         left_step, right_step, left_step, right_step};
    f32x8 k0 = {0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 2.0f, 3.0f, 3.0f};
    f32x8 k1 = {4.0f, 4.0f, 5.0f, 5.0f, 6.0f, 6.0f, 7.0f, 7.0f};
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const i32x8 pair = i32x8(_mm256_set_m128i(four_pairs(pos + 4 * move), four_pairs(pos)));
        pos += 8 * move;
        const i32x8 x0 = (pair << 16) >> 16;
        const i32x8 x1 = pair >> 16;
        const f32x8 fraction = __builtin_convertvector(i32x8(frac >> 8), f32x8) * 0x1p-24f;
        frac += frac_add;
        const f32x8 value =
            __builtin_convertvector(x0, f32x8) + __builtin_convertvector(x1 - x0, f32x8) * fraction;
        std::memcpy(values + k, &value, sizeof value);
        const f32x8 g0 = base + k0 * slope;
        const f32x8 g1 = base + k1 * slope;
        k0 += 8.0f;
        k1 += 8.0f;
        std::memcpy(gains + 2 * k, &g0, sizeof g0);
        std::memcpy(gains + 2 * k + 8, &g1, sizeof g1);
    }
    return k;
}

// add_filtered four frames a pass.
__attribute__((target("avx2"))) int add_wide(const float* y, const float* gains, int n,
                                             float* out) {
    const __m256i doubling = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        f32x8 g;
        f32x8 sum;
        std::memcpy(&g, gains + 2 * k, sizeof g);
        std::memcpy(&sum, out + 2 * k, sizeof sum);
        const f32x8 doubled =
            f32x8(_mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_loadu_ps(y + k)), doubling));
        sum += doubled * g;
        std::memcpy(out + 2 * k, &sum, sizeof sum);
    }
    return k;
}
#endif

}  // namespace

uint64_t capture_filtered(const int16_t* data, uint64_t pos, uint64_t step, bool backward,
                          FilterCapture& capture, int first, int count, float left, float right,
                          float left_step, float right_step) {
    float* values = capture.values + first;
    float* gains = capture.gains + 2 * first;
    const uint64_t move = backward ? 0 - step : step;
    const f32x4 base = {left, right, left, right};
    const f32x4 slope = {left_step, right_step, left_step, right_step};
    // Frame numbers as floats (whole numbers, exact): k, k, k + 1, k + 1 and k + 2, ..., k + 3.
    int k = 0;
#if defined(YOLKA_FILTER_WIDE)
    if (wide_mixing_in_use()) {
        k = capture_wide(data, pos, move, values, gains, count, left, right, left_step, right_step);
    }
#endif
    const float from = static_cast<float>(k);
    f32x4 k01 = {from, from, from + 1.0f, from + 1.0f};
    f32x4 k23 = {from + 2.0f, from + 2.0f, from + 3.0f, from + 3.0f};
    // Four frames at a time, each lane as the single frames below compute it.
    for (; k + 4 <= count; k += 4) {
        // Built from scalars held in registers (an array here would go through memory and
        // stall the vector load that follows its four stores).
        const uint64_t p1 = pos + move;
        const uint64_t p2 = p1 + move;
        const uint64_t p3 = p2 + move;
        const i32x4 pair = {load_pair(data, pos), load_pair(data, p1), load_pair(data, p2),
                            load_pair(data, p3)};
        const i32x4 f = {fraction_of(pos), fraction_of(p1), fraction_of(p2), fraction_of(p3)};
        pos = p3 + move;
        const i32x4 x0 = (pair << 16) >> 16;
        const i32x4 x1 = pair >> 16;
        const f32x4 fraction = __builtin_convertvector(f, f32x4) * 0x1p-24f;
        const f32x4 value =
            __builtin_convertvector(x0, f32x4) + __builtin_convertvector(x1 - x0, f32x4) * fraction;
        std::memcpy(values + k, &value, sizeof value);
        const f32x4 g01 = base + k01 * slope;
        const f32x4 g23 = base + k23 * slope;
        k01 += 4.0f;
        k23 += 4.0f;
        std::memcpy(gains + 2 * k, &g01, sizeof g01);
        std::memcpy(gains + 2 * k + 4, &g23, sizeof g23);
    }
    for (; k < count; ++k) {
        int16_t x[2];
        std::memcpy(x, data + static_cast<uint32_t>(pos >> 32), sizeof x);
        const float fraction = static_cast<float>(static_cast<uint32_t>(pos) >> 8) * 0x1p-24f;
        values[k] = static_cast<float>(x[0]) + static_cast<float>(x[1] - x[0]) * fraction;
        const float kf = static_cast<float>(k);
        gains[2 * k] = left + kf * left_step;
        gains[2 * k + 1] = right + kf * right_step;
        pos += move;
    }
    capture.frames = first + count;
    return pos;
}

namespace {

// The filters of H registers of four voices over `frames` frames: H chains in flight, each
// voice's waiting on its last output, so that the chains' latency overlaps. Four frames of four
// voices are turned so that a register holds one frame of each.
template <int H>
void run_chains(const FilterCapture* captures, const f32x4* coef_a, const f32x4* coef_b,
                const f32x4* coef_c, const f32x4* last, const f32x4* before_last, int frames) {
    const f32x4 low = {-65536.0f, -65536.0f, -65536.0f, -65536.0f};
    const f32x4 high = {65535.0f, 65535.0f, 65535.0f, 65535.0f};
    // Held in registers for the whole run (the loops over them unrolled): a chain that went
    // through memory would wait on its stores.
    f32x4 a[H], b[H], c[H], y1[H], y2[H];
#pragma GCC unroll 4
    for (int h = 0; h < H; ++h) {
        a[h] = coef_a[h];
        b[h] = coef_b[h];
        c[h] = coef_c[h];
        y1[h] = last[h];
        y2[h] = before_last[h];
    }
    for (int k = 0; k < frames; k += 4) {
        f32x4 x[H][4];
#pragma GCC unroll 4
        for (int h = 0; h < H; ++h) {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                std::memcpy(&x[h][j], captures[4 * h + j].values + k, sizeof(f32x4));
            }
            transpose(x[h][0], x[h][1], x[h][2], x[h][3]);
        }
#pragma GCC unroll 4
        for (int f = 0; f < 4; ++f) {
#pragma GCC unroll 4
            for (int h = 0; h < H; ++h) {
                f32x4 y = a[h] * x[h][f] + b[h] * y1[h] + c[h] * y2[h];
                x[h][f] = y;
                // What is fed back is held; rarely needed, so tested apart so that the next frame
                // need not wait on it.
                if (out_of_range(y, low, high)) y = clamp_lanes(y, low, high);
                y2[h] = y1[h];
                y1[h] = y;
            }
        }
#pragma GCC unroll 4
        for (int h = 0; h < H; ++h) {
            transpose(x[h][0], x[h][1], x[h][2], x[h][3]);
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                std::memcpy(captures[4 * h + j].values + k, &x[h][j], sizeof(f32x4));
            }
        }
    }
}

}  // namespace

void filter_lanes(MixVoice* const* voices, const FilterCapture* captures, int lanes, int frames) {
    f32x4 a[4]{}, b[4]{}, c[4]{}, y1[4]{}, y2[4]{};
    for (int j = 0; j < lanes; ++j) {
        a[j / 4][j % 4] = voices[j]->filter_a;
        b[j / 4][j % 4] = voices[j]->filter_b;
        c[j / 4][j % 4] = voices[j]->filter_c;
        y1[j / 4][j % 4] = voices[j]->filter_y1;
        y2[j / 4][j % 4] = voices[j]->filter_y2;
    }
    switch ((lanes + 3) / 4) {
        case 1:
            run_chains<1>(captures, a, b, c, y1, y2, frames);
            break;
        case 2:
            run_chains<2>(captures, a, b, c, y1, y2, frames);
            break;
        case 3:
            run_chains<3>(captures, a, b, c, y1, y2, frames);
            break;
        default:
            run_chains<4>(captures, a, b, c, y1, y2, frames);
            break;
    }
    for (int j = 0; j < lanes; ++j) {
        const int n = captures[j].frames;
        MixVoice& v = *voices[j];
        // The lanes ran on past a voice that ended early: its state is read from its own
        // outputs, held as the feedback holds them.
        const auto held = [](float y) { return std::clamp(y, -65536.0f, 65535.0f); };
        if (n >= 2) {
            v.filter_y1 = held(captures[j].values[n - 1]);
            v.filter_y2 = held(captures[j].values[n - 2]);
        } else if (n == 1) {
            v.filter_y2 = v.filter_y1;
            v.filter_y1 = held(captures[j].values[0]);
        }
    }
}

void add_filtered(const FilterCapture& capture, float* out) {
    const float* y = capture.values;
    const float* gains = capture.gains;
    const int n = capture.frames;
    int k = 0;
#if defined(YOLKA_FILTER_WIDE)
    if (wide_mixing_in_use()) k = add_wide(y, gains, n, out);
#endif
    for (; k + 2 <= n; k += 2) {
        f32x4 g;
        f32x4 sum;
        std::memcpy(&g, gains + 2 * k, sizeof g);
        std::memcpy(&sum, out + 2 * k, sizeof sum);
        sum += f32x4{y[k], y[k], y[k + 1], y[k + 1]} * g;
        std::memcpy(out + 2 * k, &sum, sizeof sum);
    }
    if (k < n) {
        out[2 * k] += y[k] * gains[2 * k];
        out[2 * k + 1] += y[k] * gains[2 * k + 1];
    }
}

}  // namespace yolka
