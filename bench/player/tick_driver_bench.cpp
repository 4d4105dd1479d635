// One tick of the whole replay engine (module_tick) on a 32-track song whose every cell carries a
// note, an instrument, a volume byte and an effect: the work the mixer thread does between runs.
#include <benchmark/benchmark.h>

#include <random>

#include "../../tests/player/song_builder.h"
#include "channels.h"
#include "replay.h"

namespace yolka {
namespace {

void fill_busy_song(test::TestSong& song, bool linear) {
    std::mt19937 random(1);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int i = 0; i < 4; ++i) {
        const int number = song.add_instrument();
        song.add_sample(number, 4000, 2, 1000, 3000);
        Instrument& ins = song.instrument(number);
        ins.volume_envelope[0] = {0, 0};
        ins.volume_envelope[1] = {8, 64};
        ins.volume_envelope[2] = {40, 32};
        ins.volume_point_count = 3;
        ins.volume_flags = 1 | 4;
        ins.volume_loop_end = 2;
        ins.vibrato_depth = 8;
        ins.vibrato_rate = 16;
        ins.fadeout = 512;
    }
    // Effects that run on every tick; no jumps, so the song plays its pattern through.
    const uint8_t effects[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 17, 25, 27, 29};
    for (int row = 0; row < 64; ++row) {
        for (int track = 0; track < 32; ++track) {
            const uint8_t effect = effects[pick(0, std::size(effects) - 1)];
            song.put(row, track,
                     {static_cast<uint8_t>(pick(25, 72)), static_cast<uint8_t>(pick(1, 4)),
                      static_cast<uint8_t>(pick(0x10, 0xFF)), effect,
                      static_cast<uint8_t>(pick(1, 255))});
        }
    }
    song.module.flags = linear ? 1 : 0;
    song.start();
}

void BM_ModuleTick(benchmark::State& state) {
    test::TestSong song(32);
    fill_busy_song(song, state.range(0) != 0);
    for (auto _ : state) {
        module_tick(&song.module);
        benchmark::DoNotOptimize(channels[0].period);
    }
    state.SetLabel(state.range(0) != 0 ? "linear" : "amiga");
}
BENCHMARK(BM_ModuleTick)->Arg(1)->Arg(0);

}  // namespace
}  // namespace yolka
