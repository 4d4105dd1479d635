#include "mixer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine.h"
#include "resonant_filter.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace yolka {

namespace {

constexpr float gain_unit = 0.003921569f;          // 1/255 as the player has always rounded it
constexpr uint32_t zero_step_fraction = 24932236;  // 256 Hz at 44100 Hz, for the count only

// Everything a run needs besides the voice: loop bounds in frames, positions in 32.32.
struct Loop {
    const int16_t* data;
    uint32_t length;
    uint32_t start;  // S
    uint32_t size;   // loop_length
    uint32_t end;    // E
    uint8_t mode;
};

Loop loop_of(const Sample& s) {
    return Loop{s.data,     s.length, s.loop_start, s.loop_length, s.loop_start + s.loop_length,
                s.loop_mode};
}

// A ping-pong loop that turns half a frame before its end (IT's, loop mode bit 8) is a frame
// shorter a round trip: its end and size in 32.32 frames.
uint64_t end_of(const Loop& loop) {
    return (uint64_t{loop.end} << 32) - ((loop.mode & 8) != 0 ? uint64_t{1} << 31 : 0);
}
uint64_t size_of(const Loop& loop) {
    return (uint64_t{loop.size} << 32) - ((loop.mode & 8) != 0 ? uint64_t{1} << 31 : 0);
}

uint64_t position_of(const MixVoice& v) {
    return (uint64_t{v.position} << 32) | v.position_frac;
}

uint64_t step_of(const MixVoice& v) {
    return (uint64_t{static_cast<uint32_t>(v.increment)} << 32) | v.increment_frac;
}

// Four lanes: left and right of two output frames.
typedef float f32x4 __attribute__((vector_size(16)));
typedef int32_t i32x4 __attribute__((vector_size(16)));
typedef uint32_t u32x4 __attribute__((vector_size(16)));

// The two frames a pass interpolates between, from one 32-bit load per output frame (x0 in
// the low half, x1 in the high half): lanes x0 * 2^14, x1 - x0 of the first frame, then of the
// second.
inline i32x4 split_frames(int32_t a, int32_t b) {
#if defined(__SSE2__)
    const __m128i pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
    const __m128i doubled = _mm_shuffle_epi32(pair, 0x50);  // a, a, b, b
    // Per lane low * 2^14 + high * 0, then low * -1 + high * 1.
    return i32x4(_mm_madd_epi16(doubled, _mm_set_epi16(1, -1, 0, 16384, 1, -1, 0, 16384)));
#elif defined(__wasm_simd128__)
    return i32x4(wasm_i32x4_dot_i16x8(wasm_i32x4_make(a, a, b, b),
                                      wasm_i16x8_make(16384, 0, -1, 1, 16384, 0, -1, 1)));
#else
    const int32_t a0 = static_cast<int16_t>(a);
    const int32_t b0 = static_cast<int16_t>(b);
    return i32x4{a0 * 16384, (a >> 16) - a0, b0 * 16384, (b >> 16) - b0};
#endif
}

// The per-frame loop, two frames per pass and a final single one. Each frame:
// value = x0 + (x1 - x0) * fraction, with the fraction's top 24 bits (exact in a float); then
// each side adds value * gain. Gains for a ramp are start + k * step rather than a running sum,
// so that no frame waits on the one before it.
//
// The lanes hold x0 * 2^24 beside (x1 - x0) * fraction * 2^24, which one add and a swap turn
// into the value, times 2^24, for both sides of both frames; the gains carry 2^-24. Scaling by a
// power of two is exact, so the sums are bit for bit those of the formula above.
template <bool Ramp, bool Backward>
uint64_t mix_frames(const int16_t* data, uint64_t pos, uint64_t step, float* out, int count,
                    float left, float right, float left_step, float right_step) {
    const uint64_t step2 = 2 * step;
    const uint32_t frac_step = static_cast<uint32_t>(Backward ? 0 - step2 : step2);
    const uint64_t next = Backward ? pos - step : pos + step;
    // Fractions of the pass's two frames in lanes 1 and 3; lanes 0 and 2 hold 2^18 throughout,
    // which shifted down weighs x0 * 2^14 by 2^10.
    u32x4 frac = {uint32_t{1} << 18, static_cast<uint32_t>(pos), uint32_t{1} << 18,
                  static_cast<uint32_t>(next)};
    const u32x4 frac_add = {0, frac_step, 0, frac_step};
    constexpr float unscale = 0x1p-24f;
    const f32x4 gain = f32x4{left, right, left, right} * unscale;
    const f32x4 gain_step = f32x4{left_step, right_step, left_step, right_step} * unscale;
    f32x4 k = {0.0f, 0.0f, 1.0f, 1.0f};

    // One pass over Frames (1 or 2) frames.
    auto pass = [&]<int Frames>(float* o) {
        int32_t d0;
        int32_t d1;
        std::memcpy(&d0, data + static_cast<uint32_t>(pos >> 32), 4);
        if constexpr (Frames == 2) {
            const uint64_t p1 = Backward ? pos - step : pos + step;
            std::memcpy(&d1, data + static_cast<uint32_t>(p1 >> 32), 4);
        } else {
            d1 = d0;
        }
        const f32x4 x = __builtin_convertvector(split_frames(d0, d1), f32x4);
        // 2^10 beside each fraction's top 24 bits as a whole number: both exact.
        const f32x4 weight = __builtin_convertvector(i32x4(frac >> 8), f32x4);
        const f32x4 t = x * weight;
        const f32x4 value = t + __builtin_shufflevector(t, t, 1, 0, 3, 2);
        f32x4 g = gain;
        if constexpr (Ramp) g = gain + k * gain_step;
        f32x4 sum;
        std::memcpy(&sum, o, Frames * 8);
        sum += value * g;
        std::memcpy(o, &sum, Frames * 8);
        pos = Backward ? pos - Frames * step : pos + Frames * step;
        frac += frac_add;
        if constexpr (Ramp) k += 2.0f;
    };
    int n = count;
    for (; n >= 2; n -= 2, out += 4) pass.template operator()<2>(out);
    if (n == 1) pass.template operator()<1>(out);
    return pos;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__wasm__)
#define YOLKA_MIX_WIDE 1
typedef float f32x8 __attribute__((vector_size(32)));
typedef int32_t i32x8 __attribute__((vector_size(32)));
typedef uint32_t u32x8 __attribute__((vector_size(32)));

// mix_frames four frames a pass in 256-bit registers, on processors that have AVX2 (most do):
// the same operations on the same values in the same order, so the same sums to the bit. No
// fused multiply-add: that would round differently. The frames past the last whole four go one
// at a time, each with its own frame number for the ramp's gain, as mix_frames numbers them.
template <bool Ramp, bool Backward>
__attribute__((target("avx2"))) uint64_t mix_frames_wide(const int16_t* data, uint64_t pos,
                                                         uint64_t step, float* out, int count,
                                                         float left, float right, float left_step,
                                                         float right_step) {
    const auto ahead = [step](uint64_t p, uint64_t k) {
        return Backward ? p - k * step : p + k * step;
    };
    const uint32_t frac_step = static_cast<uint32_t>(Backward ? 0 - 4 * step : 4 * step);
    constexpr uint32_t whole = uint32_t{1} << 18;
    u32x8 frac = {
        whole, static_cast<uint32_t>(pos),           whole, static_cast<uint32_t>(ahead(pos, 1)),
        whole, static_cast<uint32_t>(ahead(pos, 2)), whole, static_cast<uint32_t>(ahead(pos, 3))};
    const u32x8 frac_add = {0, frac_step, 0, frac_step, 0, frac_step, 0, frac_step};
    constexpr float unscale = 0x1p-24f;
    const f32x8 gain = f32x8{left, right, left, right, left, right, left, right} * unscale;
    const f32x8 gain_step = f32x8{left_step, right_step, left_step, right_step,
                                  left_step, right_step, left_step, right_step} *
                            unscale;
    f32x8 k = {0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 2.0f, 3.0f, 3.0f};
    const __m256i weights =
        _mm256_set_epi16(1, -1, 0, 16384, 1, -1, 0, 16384, 1, -1, 0, 16384, 1, -1, 0, 16384);
    const __m256i doubling = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    int n = count;
    for (; n >= 4; n -= 4, out += 8) {
        // One 32-bit load a frame into a register (a store and reload through memory would stall
        // the load on the stores).
        const auto frame = [&](int j) {
            int32_t d;
            std::memcpy(&d, data + static_cast<uint32_t>(ahead(pos, j) >> 32), 4);
            return _mm_cvtsi32_si128(d);
        };
        const __m128i four = _mm_unpacklo_epi64(_mm_unpacklo_epi32(frame(0), frame(1)),
                                                _mm_unpacklo_epi32(frame(2), frame(3)));
        const __m256i doubled = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(four), doubling);
        const f32x8 x = __builtin_convertvector(i32x8(_mm256_madd_epi16(doubled, weights)), f32x8);
        const f32x8 weight = __builtin_convertvector(i32x8(frac >> 8), f32x8);
        const f32x8 t = x * weight;
        const f32x8 value = t + __builtin_shufflevector(t, t, 1, 0, 3, 2, 5, 4, 7, 6);
        f32x8 g = gain;
        if constexpr (Ramp) g = gain + k * gain_step;
        f32x8 sum;
        std::memcpy(&sum, out, 32);
        sum += value * g;
        std::memcpy(out, &sum, 32);
        pos = ahead(pos, 4);
        frac += frac_add;
        if constexpr (Ramp) k += 4.0f;
    }
    for (; n > 0; --n, out += 2) {
        int32_t d0;
        std::memcpy(&d0, data + static_cast<uint32_t>(pos >> 32), 4);
        const __m128i one = _mm_cvtsi32_si128(d0);
        const __m128i doubled = _mm_shuffle_epi32(one, 0x00);
        const f32x4 x = __builtin_convertvector(
            i32x4(_mm_madd_epi16(doubled, _mm_set_epi16(1, -1, 0, 16384, 1, -1, 0, 16384))), f32x4);
        const u32x4 f = {whole, static_cast<uint32_t>(pos), whole, static_cast<uint32_t>(pos)};
        const f32x4 weight = __builtin_convertvector(i32x4(f >> 8), f32x4);
        const f32x4 t = x * weight;
        const f32x4 value = t + __builtin_shufflevector(t, t, 1, 0, 3, 2);
        f32x4 g = f32x4{left, right, left, right} * unscale;
        if constexpr (Ramp) {
            const float at = static_cast<float>(count - n);
            g = g + f32x4{at, at, at, at} *
                        (f32x4{left_step, right_step, left_step, right_step} * unscale);
        }
        float sum[2];
        std::memcpy(sum, out, 8);
        sum[0] += value[0] * g[0];
        sum[1] += value[1] * g[1];
        std::memcpy(out, sum, 8);
        pos = ahead(pos, 1);
    }
    return pos;
}

bool has_wide() {
    __builtin_cpu_init();  // this may run before the library's own constructors
    return __builtin_cpu_supports("avx2");
}
const bool wide_available = has_wide();
bool mix_wide = wide_available;  // whether run_voice takes mix_frames_wide
#endif

// A run of frames, by whichever of the two loops the processor runs fastest.
template <bool Ramp, bool Backward>
uint64_t mix_run(const int16_t* data, uint64_t pos, uint64_t step, float* out, int count,
                 float left, float right, float left_step, float right_step) {
#if defined(YOLKA_MIX_WIDE)
    if (mix_wide) {
        return mix_frames_wide<Ramp, Backward>(data, pos, step, out, count, left, right, left_step,
                                               right_step);
    }
#endif
    return mix_frames<Ramp, Backward>(data, pos, step, out, count, left, right, left_step,
                                      right_step);
}

// Result of folding a ping-pong position back inside its loop.
struct Folded {
    uint64_t pos;
    bool forward;
};

// Position and direction of a ping-pong voice that has travelled w (below 2L) since it last left
// S moving forward: out to E over the first L, back towards S over the second.
Folded unfold(uint64_t s, uint64_t l, unsigned __int128 w) {
    if (w < l) return {s + static_cast<uint64_t>(w), true};
    return {static_cast<uint64_t>(s + 2 * static_cast<unsigned __int128>(l) - 1 - w), false};
}

// Reflects a position that stands on or beyond a ping-pong bound (forward: at or past E;
// backward: at or below S, possibly below frame 0 by less than a step) until it lies inside the
// loop. Reflection at E maps p to 2E - p - 1 unit, at S to 2S - p - 1 unit but never below S.
// Working on the unfolded distance travelled from S (period 2L) gives the same result as
// reflecting one bound at a time, however far the step overshoots, without looping.
Folded fold_ping_pong(const Loop& loop, uint64_t pos, bool forward) {
    const uint64_t s = uint64_t{loop.start} << 32;
    const uint64_t l = size_of(loop);
    const uint64_t e = end_of(loop);
    // How far past the bound, as a magnitude; modular, so a position below 0 is fine too.
    const uint64_t beyond = forward ? pos - e : s - pos;
    if (forward) {
        if (beyond < l) {  // the common case: one reflection
            const uint64_t back = e - beyond - 1;
            if (back == s) return {s, true};  // landed exactly on S: turn there
            return {back, false};
        }
    } else {
        if (beyond == 0) return {s, true};
        if (beyond <= l) return {s + beyond - 1, true};
    }
    using u128 = unsigned __int128;
    const u128 period = u128{l} * 2;
    // Distance travelled since the voice last left S moving forward.
    u128 w = forward ? u128{l} + beyond : period + beyond - 1;
    w %= period;
    if (w == period - 1) return {s, true};
    return unfold(s, l, w);
}

// True when a backward position lies at or below S (also when it went below frame 0).
bool at_or_below(uint64_t pos, uint32_t start) {
    return static_cast<int64_t>(pos - (uint64_t{start} << 32)) <= 0;
}

// Frames until the run reaches its boundary, as the player counts them: distance and step cut
// to 24 fraction bits. Two mends keep the count sound: it never passes the boundary (the cut
// step can overestimate by a frame, which would read before frame 0 at a loop start of 0), and
// it is at least 1 while the boundary lies ahead, so a run that stopped a hair short moves on.
// Returns UINT64_MAX when the boundary lies 2^24 frames or more away.
uint64_t frames_to_boundary(uint64_t distance, uint64_t step, uint64_t left, const MixVoice& v) {
    if ((distance >> 32) >= (uint32_t{1} << 24)) return UINT64_MAX;
    using u128 = unsigned __int128;
    // Out of reach even for a count one short: no need to divide.
    if (step != 0 && u128{left + 1} * step < distance) return left + 1;
    uint32_t cut_step = (static_cast<uint32_t>(v.increment) << 24) | (v.increment_frac >> 8);
    if (cut_step == 0) cut_step = zero_step_fraction >> 8;
    const uint64_t cut_distance = distance >> 8;
    uint64_t n = std::max<uint64_t>((cut_distance + cut_step - 1) / cut_step, 1);
    if (step != 0) {
        // Would the run pass the boundary, within the count or within the frames at hand?
        const uint64_t within = std::min(n - 1, left);
        if (u128{within} * step >= distance) n = (distance + step - 1) / step;
    }
    return n;
}

// The level a ramp reached: gain * 255 * 256 (256 times that with fine gains) to the nearest
// integer, ties to even (adding and removing 1.5 * 2^52 rounds in the default mode, without a
// library call).
int32_t level_of(float gain, bool fine) {
    constexpr double round_even = 0x1.8p52;
    const double scale = fine ? 65280.0 * 256.0 : 65280.0;
    return static_cast<int32_t>((static_cast<double>(gain) * scale + round_even) - round_even);
}

// Works one voice through `frames` frames in runs. With Silent, nothing is added to the buffer
// and the position moves by whole runs; the bookkeeping is the same as for a sounding voice. With
// Capture (a filtered voice only), what its filter takes goes into `capture` rather than the mix.
template <bool Silent, bool Capture = false>
void run_voice(MixVoice& v, Loop loop, float* out, int frames, int32_t ramp_length,
               float ramp_reciprocal, FilterCapture* capture = nullptr) {
    uint64_t pos = position_of(v);
    const uint64_t step = step_of(v);
    bool forward = v.direction == 1;
    int left = frames;
    for (;;) {
        // A backward voice below the loop start was put back to the sample's start: it plays
        // on forward from there, as a new note would.
        if (!forward && pos < (uint64_t{loop.start} << 32)) forward = true;

        bool at_bound;
        uint64_t distance;
        if (forward) {
            const uint32_t ip = static_cast<uint32_t>(pos >> 32);
            const uint64_t bound = static_cast<int32_t>(ip) > static_cast<int32_t>(loop.end)
                                       ? uint64_t{loop.length} << 32
                                       : end_of(loop);
            at_bound = pos >= bound;
            distance = bound - pos;
        } else {
            at_bound = pos <= (uint64_t{loop.start} << 32);
            distance = pos - (uint64_t{loop.start} << 32);
        }

        int run = left;
        bool reached = false;
        if (at_bound) {
            run = 0;
            reached = true;
        } else {
            const uint64_t n = frames_to_boundary(distance, step, static_cast<uint64_t>(left), v);
            if (n <= static_cast<uint64_t>(left)) {
                run = static_cast<int>(n);
                reached = true;
            } else if (n == UINT64_MAX) {
                // Far away: keep the run short enough that it cannot get there unseen.
                const uint64_t cap =
                    std::max<uint64_t>((uint64_t{1} << 56) / std::max<uint64_t>(step, 1), 1);
                if (cap < static_cast<uint64_t>(run)) run = static_cast<int>(cap);
            }
        }

        // A voice with fine gains counts its targets in 1/256 of the unit.
        const float unit = v.fine_gain != 0 ? gain_unit * (1.0f / 256) : gain_unit;
        bool ramp = v.ramp_frames > 0 && v.left_target == v.ramp_left_target &&
                    v.right_target == v.ramp_right_target;
        if (!ramp) {
            v.ramp_left_target = v.left_target;
            v.ramp_right_target = v.right_target;
            const int32_t dl =
                v.left_target - static_cast<int32_t>(static_cast<uint32_t>(v.left_level) >> 8);
            const int32_t dr =
                v.right_target - static_cast<int32_t>(static_cast<uint32_t>(v.right_level) >> 8);
            v.left_step = dl != 0 ? static_cast<float>(dl) * unit * ramp_reciprocal : 0.0f;
            v.right_step = dr != 0 ? static_cast<float>(dr) * unit * ramp_reciprocal : 0.0f;
            v.ramp_frames = (dl != 0 || dr != 0) ? ramp_length : 0;
            ramp = v.ramp_frames > 0;
        }
        if (ramp && v.ramp_frames < run) {
            run = v.ramp_frames;
            reached = false;
        }

        if (ramp) {
            const float gl = static_cast<float>(v.left_level) * (1.0f / 256) * unit;
            const float gr = static_cast<float>(v.right_level) * (1.0f / 256) * unit;
            const float mr = v.surround != 0 ? -gr : gr;
            const float mr_step = v.surround != 0 ? -v.right_step : v.right_step;
            if constexpr (Capture) {
                pos = capture_filtered(loop.data, pos, step, !forward, *capture, frames - left, run,
                                       gl, mr, v.left_step, mr_step);
            } else if (v.filtered != 0) {
                pos = mix_filtered(v, loop.data, pos, step, !forward, Silent ? nullptr : out, run,
                                   gl, mr, v.left_step, mr_step);
            } else if constexpr (!Silent) {
                if (run > 0) {
                    pos = forward ? mix_run<true, false>(loop.data, pos, step, out, run, gl, mr,
                                                         v.left_step, mr_step)
                                  : mix_run<true, true>(loop.data, pos, step, out, run, gl, mr,
                                                        v.left_step, mr_step);
                }
            } else {
                pos = forward ? pos + run * step : pos - run * step;
            }
            v.ramp_frames -= run;
            if (v.ramp_frames > 0) {
                v.left_level = level_of(gl + static_cast<float>(run) * v.left_step, v.fine_gain);
                v.right_level = level_of(gr + static_cast<float>(run) * v.right_step, v.fine_gain);
            } else {
                v.left_step = 0.0f;
                v.right_step = 0.0f;
                v.left_level = v.left_target * 256;
                v.right_level = v.right_target * 256;
            }
        } else if (run > 0) {
            const float gl = static_cast<float>(v.left_target) * unit;
            const float plain_gr = static_cast<float>(v.right_target) * unit;
            const float gr = v.surround != 0 ? -plain_gr : plain_gr;
            if constexpr (Capture) {
                pos = capture_filtered(loop.data, pos, step, !forward, *capture, frames - left, run,
                                       gl, gr, 0.0f, 0.0f);
            } else if (v.filtered != 0) {
                pos = mix_filtered(v, loop.data, pos, step, !forward, Silent ? nullptr : out, run,
                                   gl, gr, 0.0f, 0.0f);
            } else if constexpr (!Silent) {
                pos = forward ? mix_run<false, false>(loop.data, pos, step, out, run, gl, gr, 0, 0)
                              : mix_run<false, true>(loop.data, pos, step, out, run, gl, gr, 0, 0);
            } else {
                pos = forward ? pos + run * step : pos - run * step;
            }
        }
        if constexpr (!Silent && !Capture) out += 2 * run;
        left -= run;

        if (reached && v.next_sample != nullptr && forward && pos >= (uint64_t{loop.end} << 32)) {
            // The swapped-in sample plays its loop from its start; one without a loop, nothing.
            Sample* next = v.next_sample;
            v.next_sample = nullptr;
            if (next->data == nullptr || next->loop_length == 0 || (next->loop_mode & 2) == 0) {
                v.sample = nullptr;
                v.position = 0;
                v.position_frac = 0;
                return;
            }
            v.sample = next;
            loop = loop_of(*next);
            pos = (uint64_t{loop.start} << 32) | static_cast<uint32_t>(pos);
            if (left == 0) break;
            continue;
        }
        if (reached) {
            if (loop.size == 0 || (loop.mode & 6) == 0) {
                v.sample = nullptr;
                v.position = 0;
                v.position_frac = 0;
                return;
            }
            if (loop.mode & 2) {
                if (forward) {
                    uint32_t ip = static_cast<uint32_t>(pos >> 32);
                    if (ip >= loop.end) {
                        ip -= loop.size;
                        if (ip >= loop.end) ip = loop.start + (ip - loop.start) % loop.size;
                        pos = (uint64_t{ip} << 32) | static_cast<uint32_t>(pos);
                    }
                } else if (at_or_below(pos, loop.start)) {
                    forward = true;  // only ping-pong loops run backward; turn at the start
                }
            } else {
                const bool past = forward ? pos >= end_of(loop) : at_or_below(pos, loop.start);
                if (past) {
                    const Folded f = fold_ping_pong(loop, pos, forward);
                    pos = f.pos;
                    forward = f.forward;
                }
            }
        }
        if (left == 0) break;
    }
    v.position = static_cast<uint32_t>(pos >> 32);
    v.position_frac = static_cast<uint32_t>(pos);
    if (forward) {
        v.direction = 1;
    } else if (v.direction == 1) {
        v.direction = 2;
    }
}

// A voice whose targets and levels are 0 and that has no ramp running adds nothing; only its
// position and the ramp fields move, and those do not depend on how the frames are cut into runs
// (the count never passes a bound and reflections commute with steps), with one exception: a
// ping-pong voice that stands exactly on S moving backward turns there without the usual
// 2^-32, so that moment must be found. The closed forms below reproduce run_voice<false> exactly.
bool is_silent(const MixVoice& v) {
    if (v.left_target != 0 || v.right_target != 0) return false;
    if ((static_cast<uint32_t>(v.left_level) >> 8) != 0) return false;
    if ((static_cast<uint32_t>(v.right_level) >> 8) != 0) return false;
    // A ramp toward 0 that is still running keeps its stored, nonzero steps.
    return !(v.ramp_frames > 0 && v.ramp_left_target == 0 && v.ramp_right_target == 0);
}

// A voice that stays at its targets: no ramp running and none to start. Like a silent voice, its
// bookkeeping does not depend on how the frames are cut into runs, so advance_silent moves it
// on exactly when nothing is to be heard.
bool is_steady(const MixVoice& v) {
    const int32_t dl =
        v.left_target - static_cast<int32_t>(static_cast<uint32_t>(v.left_level) >> 8);
    const int32_t dr =
        v.right_target - static_cast<int32_t>(static_cast<uint32_t>(v.right_level) >> 8);
    if (dl != 0 || dr != 0) return false;
    return !(v.ramp_frames > 0 && v.left_target == v.ramp_left_target &&
             v.right_target == v.ramp_right_target);
}

uint32_t inverse_of_odd(uint32_t a) {
    uint32_t x = a;  // right to 3 bits; each step doubles that
    for (int i = 0; i < 4; ++i) x *= 2 - a * x;
    return x;
}

// Whether some frame k in 1..frames may have the fraction of w + k * step equal to 2^32 - 1,
// the fraction every exact landing on S moving backward has. Cheap, and almost always false.
bool may_land_on_start(uint64_t w, uint64_t step, int frames) {
    const uint32_t sf = static_cast<uint32_t>(step);
    const uint32_t c = 0xFFFFFFFFu - static_cast<uint32_t>(w);
    if (sf == 0) return c == 0;
    const int t = __builtin_ctz(sf);
    if ((c & ((uint32_t{1} << t) - 1)) != 0) return false;
    const uint64_t period = uint64_t{1} << (32 - t);
    uint64_t k = (uint64_t{c >> t} * inverse_of_odd(sf >> t)) & (period - 1);
    if (k == 0) k = period;
    return k <= static_cast<uint64_t>(frames);
}

// Whether advance_silent moves the voice by its closed forms rather than the run loop. Not for
// few runs (no loop) or rare states: beyond E, where a forward voice heads for the sample's end
// and a count that says it got there wraps it even from short of it (a zero step does that);
// backward above E, or on a forward loop. The closed forms leave the voice inside its loop, so
// a voice they moved takes them again.
inline bool in_closed_form(const MixVoice& v, const Loop& loop) {
    if (loop.size == 0 || (loop.mode & 6) == 0 || v.next_sample != nullptr) return false;
    const uint64_t pos = position_of(v);
    bool forward = v.direction == 1;
    if (!forward && pos < (uint64_t{loop.start} << 32)) forward = true;
    if (forward) {
        const uint32_t ip = static_cast<uint32_t>(pos >> 32);
        return static_cast<int32_t>(ip) <= static_cast<int32_t>(loop.end);
    }
    return pos < end_of(loop) && (loop.mode & 2) == 0;
}

// `covered`: distance already travelled at earlier steps, on a forward loop only.
void advance_silent(MixVoice& v, const Loop& loop, int frames, int32_t ramp_length,
                    float ramp_reciprocal, uint64_t covered = 0) {
    using u128 = unsigned __int128;
    if (!in_closed_form(v, loop)) {
        run_voice<true>(v, loop, nullptr, frames, ramp_length, ramp_reciprocal);
        return;
    }
    const uint64_t step = step_of(v);
    uint64_t pos = position_of(v);
    bool forward = v.direction == 1;
    if (!forward && pos < (uint64_t{loop.start} << 32)) forward = true;
    // What a run records for a voice with no ramp to make: its targets (0 for a silent one).
    v.ramp_left_target = v.left_target;
    v.ramp_right_target = v.right_target;
    v.left_step = 0.0f;
    v.right_step = 0.0f;
    v.ramp_frames = 0;

    auto store = [&v](uint64_t p, bool fwd) {
        v.position = static_cast<uint32_t>(p >> 32);
        v.position_frac = static_cast<uint32_t>(p);
        if (fwd) {
            v.direction = 1;
        } else if (v.direction == 1) {
            v.direction = 2;
        }
    };
    const uint64_t s = uint64_t{loop.start} << 32;
    const uint64_t e = end_of(loop);
    if (loop.mode & 2) {
        // Forward loop: the position only ever drops by whole loop lengths once it reaches its
        // bound, so the end state is the straight-line end brought back into [S, E).
        const u128 end = u128{pos} + covered + u128{static_cast<uint64_t>(frames)} * step;
        if (pos >= e || end >= u128{e}) {
            const uint64_t end_ip = static_cast<uint64_t>(end >> 32);
            const uint64_t wrapped = loop.start + (end_ip - loop.start) % loop.size;
            pos = (wrapped << 32) | static_cast<uint32_t>(end);
        } else {
            pos = static_cast<uint64_t>(end);
        }
        store(pos, true);
        return;
    }

    // Ping-pong: follow w, the distance travelled since the voice last left S moving forward,
    // which grows by the step each frame; position and direction come from w modulo 2L.
    if (forward ? pos >= e : pos <= s) {
        const Folded f = fold_ping_pong(loop, pos, forward);
        pos = f.pos;
        forward = f.forward;
    }
    const uint64_t l = size_of(loop);
    const u128 period = u128{l} * 2;
    int left = frames;
    u128 w;
    if (forward && pos < s) {
        // Still before the loop: straight on until it reaches S.
        if (step == 0) return store(pos, true);
        const uint64_t to_start = (s - pos + step - 1) / step;
        if (to_start > static_cast<uint64_t>(left)) {
            return store(pos + static_cast<uint64_t>(left) * step, true);
        }
        w = u128{pos + to_start * step - s};
        left -= static_cast<int>(to_start);
        w %= period;
        if (w == period - 1) w = 0;  // that very frame landed on S moving backward
    } else {
        w = forward ? u128{pos - s} : period - (pos - s) - 1;
    }
    if (left > 0 && may_land_on_start(static_cast<uint64_t>(w), step, left)) {
        // Rare: let the run loop find the landing.
        const Folded f = unfold(s, l, w);
        store(f.pos, f.forward);
        run_voice<true>(v, loop, nullptr, left, ramp_length, ramp_reciprocal);
        return;
    }
    w = (w + u128{static_cast<uint64_t>(left)} * step) % period;
    const Folded f = unfold(s, l, w);
    store(f.pos, f.forward);
}

// A filtered voice that has fallen silent (an old note ramped out, a note cut) drops its filter
// and takes the cheap silent path: it is silent from its start to the end of the run either way,
// and should it sound again, its filter starts again from silence.
void drop_silent_filter(MixVoice& v) {
    if (v.filtered == 0 || !is_silent(v)) return;
    v.filtered = 0;
    v.filter_y1 = v.filter_y2 = 0.0f;
}

}  // namespace

bool wide_mixing_available() {
#if defined(YOLKA_MIX_WIDE)
    return wide_available;
#else
    return false;
#endif
}

bool wide_mixing_in_use() {
#if defined(YOLKA_MIX_WIDE)
    return mix_wide;
#else
    return false;
#endif
}

void use_wide_mixing([[maybe_unused]] bool on) {
#if defined(YOLKA_MIX_WIDE)
    mix_wide = on && wide_available;
#endif
}

void mix_voices(Engine& engine, float* buffer, int frames) {
    if (frames <= 0) return;
    constexpr int filter_group = 16;
    // Filtered voices go up to sixteen at a time: their filters run side by side, and each one's
    // output is added where the voice comes in order, so the sums are those of mixing one voice
    // after another.
    std::vector<float>& scratch = engine.filter_scratch;
    const auto muted = [&engine](const MixVoice& v, int i) {
        return ((engine.muted_tracks >> track_of_voice(v, i)) & 1) != 0;
    };
    int i = 0;
    while (i < engine.voices_in_use) {
        int group[filter_group];
        int lanes = 0;
        int end = i;
        for (int j = i; j < engine.voices_in_use && lanes < filter_group;
             j = next_voice(engine, j)) {
            end = next_voice(engine, j);
            MixVoice& v = engine.voices[j];
            if (v.sample == nullptr) continue;
            drop_silent_filter(v);
            if (v.filtered != 0 && !muted(v, j)) group[lanes++] = j;
        }
        FilterCapture captures[filter_group];
        if (lanes > 0) {
            // Each lane's values padded to whole groups of four frames, then its gains.
            const int padded = (frames + 3) & ~3;
            const size_t need = size_t{3 * filter_group} * static_cast<size_t>(padded);
            if (scratch.size() < need) scratch.resize(need);
            float* const values = scratch.data();
            MixVoice* voices[filter_group];
            // Whole registers of four lanes.
            const int in_use = (lanes + 3) & ~3;
            for (int g = 0; g < in_use; ++g) {
                captures[g] = {values + g * padded, values + filter_group * padded + 2 * g * padded,
                               0};
            }
            for (int g = 0; g < lanes; ++g) {
                MixVoice& v = engine.voices[group[g]];
                voices[g] = &v;
                run_voice<false, true>(v, loop_of(*v.sample), nullptr, frames, engine.ramp_length,
                                       engine.ramp_reciprocal, &captures[g]);
            }
            // Lanes without a voice, or past a voice's end, run on silence.
            for (int g = 0; g < in_use; ++g) {
                std::fill(captures[g].values + captures[g].frames, captures[g].values + padded,
                          0.0f);
            }
            filter_lanes(voices, captures, lanes, padded);
        }
        int next_group = 0;
        for (int j = i; j < end; j = next_voice(engine, j)) {
            if (next_group < lanes && group[next_group] == j) {
                add_filtered(captures[next_group++], buffer);
                continue;
            }
            MixVoice& v = engine.voices[j];
            const Sample* s = v.sample;
            if (s == nullptr) continue;
            const Loop loop = loop_of(*s);
            if (is_silent(v)) {
                advance_silent(v, loop, frames, engine.ramp_length, engine.ramp_reciprocal);
            } else if (muted(v, j)) {
                run_voice<true>(v, loop, nullptr, frames, engine.ramp_length,
                                engine.ramp_reciprocal);
            } else {
                run_voice<false>(v, loop, buffer, frames, engine.ramp_length,
                                 engine.ramp_reciprocal);
            }
        }
        i = end;
    }
}

void advance_voices(Engine& engine, int frames) {
    if (frames <= 0) return;
    // Far below the int32 range, however long the frames pile up between settles.
    constexpr int32_t deferred_limit = 1 << 30;
    for (int i = 0; i < engine.voices_in_use; i = next_voice(engine, i)) {
        MixVoice& v = engine.voices[i];
        const Sample* s = v.sample;
        if (s == nullptr) continue;
        if (v.deferred_frames != 0 || v.deferred_distance != 0) {
            // Nothing but new steps touched it since it was let off: it still qualifies.
            if (v.deferred_frames < deferred_limit - frames) {
                v.deferred_frames += frames;
                continue;
            }
            settle_voice(v);
        }
        const Loop loop = loop_of(*s);
        drop_silent_filter(v);
        if (is_steady(v) && v.filtered == 0) {
            if (engine.defer_steady && in_closed_form(v, loop)) {
                v.deferred_frames = frames;
                continue;
            }
            advance_silent(v, loop, frames, engine.ramp_length, engine.ramp_reciprocal);
        } else {
            run_voice<true>(v, loop, nullptr, frames, engine.ramp_length, engine.ramp_reciprocal);
        }
    }
}

void settle_voice(MixVoice& voice) {
    const int32_t frames = voice.deferred_frames;
    const uint64_t covered = voice.deferred_distance;
    if (frames == 0 && covered == 0) return;
    voice.deferred_frames = 0;
    voice.deferred_distance = 0;
    // A voice whose sample was taken away while it was let off has nothing left to move.
    if (voice.sample == nullptr) return;
    // A steady voice starts no ramp, so the ramp's length plays no part.
    advance_silent(voice, loop_of(*voice.sample), frames, 1, 1.0f, covered);
}

void prepare_step_change(MixVoice& voice) {
    if (voice.deferred_frames == 0) return;  // nothing travelled at the old step
    if (voice.sample == nullptr) {
        settle_voice(voice);
        return;
    }
    // A forward loop brings the straight-line end back into the loop by whole loop lengths,
    // which is the same however the distance was made up. Kept well inside 64 bits, and above
    // 0, which would no longer mark the voice as let off.
    if ((voice.sample->loop_mode & 2) != 0) {
        using u128 = unsigned __int128;
        const u128 total = u128{voice.deferred_distance} +
                           u128{static_cast<uint64_t>(voice.deferred_frames)} * step_of(voice);
        if (total != 0 && total < (u128{1} << 62)) {
            voice.deferred_distance = static_cast<uint64_t>(total);
            voice.deferred_frames = 0;
            return;
        }
    }
    settle_voice(voice);
}

void settle_voices(Engine& engine) {
    for (int i = 0; i < engine.voices_in_use; i = next_voice(engine, i))
        settle_voice(engine.voices[i]);
}

}  // namespace yolka
