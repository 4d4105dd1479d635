// Cost of the mixer per voice and output frame: sounding voices with and without a running
// ramp or a resonant filter, and silent voices that only advance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mixer.h"
#include "resonant_filter.h"

namespace {

using yolka::MixVoice;
using yolka::voices;

constexpr int voice_total = 64;
constexpr int block = 882;  // one tick at 125 BPM

struct BenchSample {
    std::vector<int16_t> frames;
    Sample sample{};
    BenchSample(uint32_t length, uint8_t mode, uint32_t loop_start, uint32_t loop_length) {
        frames.resize(length + 8);
        for (uint32_t i = 0; i < length; ++i) {
            frames[i] =
                static_cast<int16_t>(12000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.37));
        }
        const uint32_t end = loop_start + loop_length;
        frames[end] = mode == 4 ? frames[end - 1] : mode == 2 ? frames[loop_start] : 0;
        sample.data = frames.data();
        sample.length = length;
        sample.loop_start = loop_start;
        sample.loop_length = loop_length;
        sample.loop_mode = mode;
        sample.bits = 16;
    }
};

// Steps are given in thousandths of a frame per output frame.
void setup(Sample& s, int64_t step_milli, int32_t target, bool ramp) {
    yolka::ramp_length = 128;
    yolka::ramp_reciprocal = 1 / 128.f;
    const uint64_t step = static_cast<uint64_t>(step_milli) * (uint64_t{1} << 32) / 1000;
    for (int i = 0; i < yolka::voice_count; ++i) {
        MixVoice& v = voices[i];
        v = MixVoice{};
        v.index = i;
        v.increment = 1;
        if (i >= voice_total) continue;
        v.sample = &s;
        v.position = s.loop_start + (s.loop_length * 7u / 64u) * static_cast<uint32_t>(i) / 7u;
        v.position_frac = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
        v.direction = (i & 1) && s.loop_mode == 4 ? 2 : 1;
        // Slightly different steps so voices drift apart.
        const uint64_t own = step + static_cast<uint64_t>(i) * 977;
        v.increment = static_cast<int32_t>(own >> 32);
        v.increment_frac = static_cast<uint32_t>(own);
        v.left_target = target;
        v.right_target = target / 2;
        v.ramp_left_target = v.left_target;
        v.ramp_right_target = v.right_target;
        v.left_level = ramp ? 0 : v.left_target * 256;
        v.right_level = ramp ? 0 : v.right_target * 256;
    }
}

void report(benchmark::State& state, int frames_per_call) {
    state.counters["ns_per_voice_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * voice_total * frames_per_call * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sounding voices at their targets, no ramp.
void BM_Audible(benchmark::State& state, uint8_t mode) {
    BenchSample s(65536, mode, 1024, 60000);
    setup(s.sample, state.range(0), 100, false);
    std::vector<float> buffer(2 * block);
    for (auto _ : state) {
        yolka::mix_voices(buffer.data(), block);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    report(state, block);
}

// Every call is one whole ramp: the targets flip between calls.
void BM_AudibleRamp(benchmark::State& state, uint8_t mode) {
    BenchSample s(65536, mode, 1024, 60000);
    setup(s.sample, state.range(0), 100, true);
    std::vector<float> buffer(2 * 128);
    int32_t target = 100;
    for (auto _ : state) {
        target = 127 - target;
        for (int i = 0; i < voice_total; ++i) {
            voices[i].left_target = target;
            voices[i].right_target = 127 - target;
        }
        yolka::mix_voices(buffer.data(), 128);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    report(state, 128);
}

// Sounding voices through IT's resonant filter (a cut-off near 1.5 kHz, strong resonance).
void BM_AudibleFiltered(benchmark::State& state, uint8_t mode) {
    BenchSample s(65536, mode, 1024, 60000);
    setup(s.sample, state.range(0), 100, false);
    const yolka::FilterCoefficients f = yolka::resonant_filter(64 * 256, 96, 44100);
    for (int i = 0; i < voice_total; ++i) {
        voices[i].filtered = 1;
        voices[i].filter_a = f.a;
        voices[i].filter_b = f.b;
        voices[i].filter_c = f.c;
    }
    std::vector<float> buffer(2 * block);
    for (auto _ : state) {
        yolka::mix_voices(buffer.data(), block);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    report(state, block);
}

// Faded voices: targets and levels 0, still advancing through their loops.
void BM_Silent(benchmark::State& state, uint8_t mode, uint32_t loop_length) {
    BenchSample s(65536, mode, 1024, loop_length);
    setup(s.sample, state.range(0), 0, false);
    std::vector<float> buffer(2 * block);
    for (auto _ : state) {
        yolka::mix_voices(buffer.data(), block);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    report(state, block);
}

// A one-shot voice that fades while it runs toward its end; restarted whenever it stops.
void BM_SilentOneShot(benchmark::State& state) {
    BenchSample s(1 << 22, 1, 0, 1 << 22);
    setup(s.sample, state.range(0), 0, false);
    std::vector<float> buffer(2 * block);
    for (auto _ : state) {
        yolka::mix_voices(buffer.data(), block);
        if (voices[0].sample == nullptr) {
            state.PauseTiming();
            setup(s.sample, state.range(0), 0, false);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    report(state, block);
}

// The two above on the 128-bit loop, which processors without AVX2 (and WebAssembly) take: what
// the 256-bit one saves where there is one.
void BM_AudibleNarrow(benchmark::State& state, uint8_t mode) {
    yolka::use_wide_mixing(false);
    BM_Audible(state, mode);
    yolka::use_wide_mixing(true);
}
void BM_AudibleRampNarrow(benchmark::State& state, uint8_t mode) {
    yolka::use_wide_mixing(false);
    BM_AudibleRamp(state, mode);
    yolka::use_wide_mixing(true);
}

// The machine is shared: with --benchmark_repetitions, the fastest repetition is the one least
// disturbed by other work.
void steps(benchmark::internal::Benchmark* b) {
    for (int64_t milli : {300, 700, 1000, 1500}) b->Arg(milli);
    b->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK_CAPTURE(BM_Audible, forward, uint8_t{2})->Apply(steps);
BENCHMARK_CAPTURE(BM_Audible, ping_pong, uint8_t{4})->Apply(steps);
BENCHMARK_CAPTURE(BM_AudibleNarrow, forward, uint8_t{2})->Apply(steps);
BENCHMARK_CAPTURE(BM_AudibleNarrow, ping_pong, uint8_t{4})->Apply(steps);
BENCHMARK_CAPTURE(BM_AudibleFiltered, forward, uint8_t{2})->Apply(steps);
BENCHMARK_CAPTURE(BM_AudibleFiltered, ping_pong, uint8_t{4})->Apply(steps);
BENCHMARK_CAPTURE(BM_AudibleRamp, forward, uint8_t{2})->Apply(steps);
BENCHMARK_CAPTURE(BM_AudibleRamp, ping_pong, uint8_t{4})->Apply(steps);
BENCHMARK_CAPTURE(BM_AudibleRampNarrow, forward, uint8_t{2})->Apply(steps);
BENCHMARK_CAPTURE(BM_AudibleRampNarrow, ping_pong, uint8_t{4})->Apply(steps);
BENCHMARK_CAPTURE(BM_Silent, forward_long, uint8_t{2}, 60000u)->Apply(steps);
BENCHMARK_CAPTURE(BM_Silent, forward_short, uint8_t{2}, 32u)->Apply(steps);
BENCHMARK_CAPTURE(BM_Silent, ping_pong_long, uint8_t{4}, 60000u)->Apply(steps);
BENCHMARK_CAPTURE(BM_Silent, ping_pong_short, uint8_t{4}, 32u)->Apply(steps);
BENCHMARK(BM_SilentOneShot)->Apply(steps);

}  // namespace
