// The library interface's costs. Targets: loading a song and reading its duration at most half
// what the faster of libxmp and libopenmpt takes (bench/load_compare.sh); loading any of the
// hostile songs of the tests at most 50 ms; the first seek anywhere in a 5-minute song at most
// 20 ms and any later seek at most 5 ms; rendering at 48000 Hz at most its share of extra frames
// over 44100 Hz (48000 / 44100 = 1.088).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_songs.h"
#include "song_bytes.h"
#include "songwriter/xm.h"
#include "yolka/yolka.h"

namespace {

std::vector<uint8_t> corpus(const char* name) {
    return song_bytes::read_file(std::filesystem::path(YOLKA_CORPUS_DIR) / name);
}

// Five minutes of 32 tracks that all sound, with new notes on every track every 2 rows and
// slides and vibrato between them: the replay's heaviest kind of song. 125 BPM, speed 6: a row
// is 120 ms, 2500 rows are 300 s (40 orders of 64 rows, less 60 rows).
std::vector<uint8_t> busy_five_minutes() {
    xmwriter::Song song;
    song.channel_count = 32;
    for (int o = 0; o < 39; ++o) song.orders.push_back(static_cast<uint8_t>(o % 4));
    song.orders.push_back(4);
    for (int p = 0; p < 5; ++p) {
        auto& pattern = song.add_pattern(64);
        for (int r = 0; r < 64; ++r) {
            for (int c = 0; c < 32; ++c) {
                if ((r + c) % 2 == 0) {
                    pattern.at(r, c) = {static_cast<uint8_t>(30 + (r * 7 + c * 5 + p) % 50), 1, 0,
                                        static_cast<uint8_t>(c % 3 == 0 ? 4 : 0), 0x44};
                } else {
                    pattern.at(r, c) = {0, 0, 0, static_cast<uint8_t>(c % 2 ? 1 : 2), 0x02};
                }
            }
        }
    }
    // The last order ends the song 60 rows early.
    song.patterns[4].at(3, 0).effect = 0x0B;
    song.patterns[4].at(3, 0).param = 0;
    std::vector<int16_t> wave(2000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<int16_t>((i * 37 % 200) * 100 - 10000);
    song.add_instrument("saw").samples.push_back(
        xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 200, 1800));
    return xmwriter::write_xm(song);
}

const std::vector<uint8_t>& song_bytes(int which) {
    static const std::vector<uint8_t> songs[] = {busy_five_minutes(), corpus("heroes05.xm"),
                                                 corpus("heroes01.xm")};
    return songs[which];
}
const char* song_name(int which) {
    static const char* names[] = {"busy 32-track 5 min", "heroes05", "heroes01"};
    return names[which];
}

yolka_player* load(int which, int rate = 44100) {
    const std::vector<uint8_t>& bytes = song_bytes(which);
    const yolka_options options{rate, 0};
    return yolka_load_memory(bytes.data(), bytes.size(), &options, nullptr);
}

// All of yolka_load_memory and the duration: the loader and the walk through the first pass.
void BM_LoadAndLengthScan(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    int64_t pass_ms = 0;
    for (auto _ : state) {
        yolka_player* p = load(which);
        yolka_song_info info;
        yolka_get_song_info(p, &info);
        pass_ms = info.pass_ms;
        yolka_free(p);
    }
    state.SetLabel(std::string(song_name(which)) + ", pass " + std::to_string(pass_ms / 1000) +
                   " s");
}
BENCHMARK(BM_LoadAndLengthScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Songs made to cost the walk: passes that never come back, cut at the hour.
void BM_LoadHostile(benchmark::State& state) {
    static const std::vector<hostile_songs::Hostile> songs = hostile_songs::songs();
    const hostile_songs::Hostile& h = songs[static_cast<size_t>(state.range(0))];
    const std::vector<uint8_t> bytes = xmwriter::write_xm(h.song);
    const yolka_options options{44100, 0};
    for (auto _ : state) {
        yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), &options, nullptr);
        yolka_song_info info;
        yolka_get_song_info(p, &info);
        benchmark::DoNotOptimize(info.pass_ms);
        yolka_free(p);
    }
    state.SetLabel(h.name + ", " + std::to_string(bytes.size()) + " bytes");
}
BENCHMARK(BM_LoadHostile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The first seek of a freshly loaded player, to the end of the first pass: it makes the
// snapshots of the whole pass.
void BM_FirstSeek(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        yolka_player* p = load(which);
        yolka_song_info info;
        yolka_get_song_info(p, &info);
        state.ResumeTiming();
        yolka_seek_ms(p, info.pass_ms - 1);
        state.PauseTiming();
        yolka_free(p);
        state.ResumeTiming();
    }
    state.SetLabel(song_name(which));
}
BENCHMARK(BM_FirstSeek)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The worst seeks: just before a snapshot (399 blocks of 884 frames apart at 44100 Hz), so that
// nearly that much runs silently before the block sought is mixed; spread over the whole song.
void BM_SeekWorstCase(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    yolka_player* p = load(which);
    yolka_song_info info;
    yolka_get_song_info(p, &info);
    std::vector<int64_t> targets;
    for (int64_t k = 1;; k += 3) {
        const int64_t t = (k * 399 * 884 - 884) * 1000 / 44100;
        if (t >= info.pass_ms) break;
        targets.push_back(t);
    }
    size_t k = 0;
    for (auto _ : state) {
        yolka_seek_ms(p, targets[k]);
        k = (k + 1) % targets.size();
    }
    yolka_free(p);
    state.SetLabel(song_name(which));
}
BENCHMARK(BM_SeekWorstCase)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Heap bytes in use: what a player holds is the difference across its load.
int64_t heap_in_use() {
    return static_cast<int64_t>(mallinfo2().uordblks);
}

// The memory a player holds for the busy five-minute song: once loaded (with its duration read),
// and after seeks have reached its end.
void BM_HeldMemory(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    int64_t loaded = 0;
    int64_t sought = 0;
    for (auto _ : state) {
        const int64_t before = heap_in_use();
        yolka_player* p = load(which);
        yolka_song_info info;
        yolka_get_song_info(p, &info);
        loaded = heap_in_use() - before;
        yolka_seek_ms(p, info.pass_ms - 1);
        sought = heap_in_use() - before;
        yolka_free(p);
    }
    state.counters["loaded_KiB"] = static_cast<double>(loaded) / 1024.0;
    state.counters["sought_KiB"] = static_cast<double>(sought) / 1024.0;
    state.SetLabel(song_name(which));
}
BENCHMARK(BM_HeldMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten seconds of output at a rate; compare the two rates' times.
void BM_Render10s(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    yolka_player* p = load(which, rate);
    std::vector<int16_t> out(4096 * 2);
    for (auto _ : state) {
        yolka_seek_ms(p, 30000);
        for (int64_t left = int64_t{rate} * 10; left > 0; left -= 4096) {
            benchmark::DoNotOptimize(
                yolka_render_s16(p, out.data(), std::min<int64_t>(left, 4096)));
        }
    }
    yolka_free(p);
    state.SetLabel(std::string(song_name(which)) + " at " + std::to_string(rate));
}
BENCHMARK(BM_Render10s)->ArgsProduct({{0, 1, 2}, {44100, 48000}})->Unit(benchmark::kMillisecond);

// Target: XM by FastTracker 2's rules costs at most 5 % over the greeting's rules. Paired: each
// iteration renders the same 10 s of the song by both rules, one after the other, so that both
// see the same machine; `tracker_over_greeting` is the ratio of the two times.
void BM_RenderRules10s(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    yolka_player* players[2] = {load(which, 44100), load(which, 44100)};
    yolka_set_replay_rules(players[1], YOLKA_RULES_GREETING);
    std::vector<int16_t> out(4096 * 2);
    double seconds[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            yolka_seek_ms(players[k], 30000);
            const auto start = std::chrono::steady_clock::now();
            for (int64_t left = 44100 * 10; left > 0; left -= 4096) {
                benchmark::DoNotOptimize(
                    yolka_render_s16(players[k], out.data(), std::min<int64_t>(left, 4096)));
            }
            seconds[k] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    for (yolka_player* p : players) yolka_free(p);
    state.counters["tracker_over_greeting"] = seconds[0] / seconds[1];
    state.SetLabel(song_name(which));
}
BENCHMARK(BM_RenderRules10s)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
