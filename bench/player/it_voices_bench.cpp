// The heaviest IT a song can be: 64 tracks and every one of the 256 channels sounding
// (bench/songs/dense64_nna.it; make_dense_it writes it). Reports the voices that sound and the
// CPU per second of music, rendered through the library at 44100 Hz; bench/render_compare.sh
// sets that against openmpt123 and xmp on the same song.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine.h"
#include "playback_reset.h"
#include "song_bytes.h"
#include "yolka/yolka.h"

namespace {

std::vector<uint8_t> dense64() {
    return song_bytes::read_file(std::filesystem::path(YOLKA_BENCH_SONGS_DIR) / "dense64_nna.it");
}

// The voices that sound after `seconds` of the song, on an engine of its own.
int sounding_after(const std::vector<uint8_t>& bytes, int seconds) {
    Module* module = song_bytes::load(bytes);
    if (module == nullptr) return -1;
    auto engine = std::make_unique<yolka::Engine>();
    engine->song = module;
    engine->rate = 44100;
    yolka::reset_playback(*engine);
    std::vector<float> mix(4410 * 2);
    for (int i = 0; i < seconds * 10; ++i) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        yolka::mix_song(*engine, mix.data(), 4410, [&](int32_t) { yolka::replay_tick(*engine); });
    }
    int sounding = 0;
    for (int i = 0; i < engine->voices_in_use; ++i) {
        const yolka::MixVoice& v = engine->voices[i];
        sounding += v.sample != nullptr && (v.left_target > 0 || v.right_target > 0);
    }
    module_free(module);
    return sounding;
}

void BM_Dense64TracksRealTime(benchmark::State& state) {
    const std::vector<uint8_t> bytes = dense64();
    yolka_options options = {44100, -1};  // forever: 10 s from 5 s in, past the first pass
    yolka_status status = YOLKA_OK;
    yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), &options, &status);
    if (p == nullptr) {
        state.SkipWithError("dense64_nna.it does not load");
        return;
    }
    std::vector<int16_t> out(4410 * 2);
    constexpr int seconds = 10;
    for (auto _ : state) {
        yolka_seek_ms(p, 5000);
        for (int i = 0; i < seconds * 10; ++i) {
            if (yolka_render_s16(p, out.data(), 4410) != 4410) state.SkipWithError("song ended");
            benchmark::DoNotOptimize(out.data());
        }
    }
    yolka_free(p);
    state.counters["sounding_voices"] = sounding_after(bytes, 5);
    // CPU seconds per second of music.
    state.counters["cpu_per_music_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * seconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Dense64TracksRealTime)->Unit(benchmark::kMillisecond);

}  // namespace
