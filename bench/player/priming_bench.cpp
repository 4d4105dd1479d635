// module_play's priming: the whole ring (100 blocks, 2 s of music) mixed on the caller's thread
// before playback starts. Target: at most 10 ms for an 8-channel song.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_device.h"
#include "offline_render.h"
#include "player/player.h"
#include "songwriter/xm.h"

namespace {

// Hooks that serve one song from memory.
struct MemorySong {
    std::vector<uint8_t> bytes;
    // Offset of the next byte to read. Open, read and seek all keep it within 0..bytes.size(), so
    // the subtraction in memory_read can't wrap around.
    size_t position = 0;
};
MemorySong memory_song;

// The name is ignored and the one global song is handed out, rewound, so two handles open at once
// would share a position.
void* memory_open(const char*) {
    memory_song.position = 0;
    return &memory_song;
}
// Leaves the bytes in place; load_bytes replaces them on the next load.
void memory_close(void*) {}
int32_t memory_read(void* buffer, int32_t size, void*) {
    const size_t left = memory_song.bytes.size() - memory_song.position;
    // A negative size counts as 0, and a read past the end is cut short: with 10 bytes left, a
    // request for 16 copies and returns 10.
    const size_t n = std::min(left, static_cast<size_t>(std::max(size, 0)));
    std::memcpy(buffer, memory_song.bytes.data() + memory_song.position, n);
    memory_song.position += n;
    return static_cast<int32_t>(n);
}
void memory_seek(void*, int32_t position, int32_t mode) {
    // Mode 0 counts from the start, 1 from the current position, and other values from the end.
    // The result is clamped to the song: in 100 bytes, -4 from the end gives 96 and +4 gives 100.
    const long base = mode == 0   ? 0
                      : mode == 1 ? static_cast<long>(memory_song.position)
                                  : static_cast<long>(memory_song.bytes.size());
    memory_song.position = static_cast<size_t>(
        std::clamp<long>(base + position, 0, static_cast<long>(memory_song.bytes.size())));
}
int32_t memory_tell(void*) {
    return static_cast<int32_t>(memory_song.position);
}

Module* load_bytes(std::vector<uint8_t> bytes) {
    // The bytes must be in place before module_load, since the hooks installed here serve them
    // from memory_song.
    memory_song.bytes = std::move(bytes);
    module_set_file_callbacks(memory_open, memory_close, memory_read, memory_seek, memory_tell);
    return module_load("song.xm", nullptr);
}

// Eight tracks sounding all the time: a looped note on every track, new notes every 4 rows.
std::vector<uint8_t> busy_song() {
    xmwriter::Song song;
    song.channel_count = 8;
    song.orders = {0};
    auto& pattern = song.add_pattern(64);
    for (int row = 0; row < 64; row += 4) {
        for (int channel = 0; channel < 8; ++channel) {
            // Notes run from 37 to 62: channels lie 3 apart and the row adds 0 to 4, so row 16
            // adds 4 and row 20 starts again at 0.
            pattern.at(row, channel) = {static_cast<uint8_t>(37 + channel * 3 + row / 4 % 5), 1, 0,
                                        0, 0};
        }
    }
    std::vector<int16_t> wave(1000);
    for (size_t i = 0; i < wave.size(); ++i) {
        wave[i] = static_cast<int16_t>((static_cast<int>(i * 37) % 2000 - 1000) * 20);
    }
    song.add_instrument("saw").samples.push_back(
        xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 0, 1000));
    return xmwriter::write_xm(song);
}

std::vector<uint8_t> eight_channel_corpus_song() {
    const std::filesystem::path corpus = YOLKA_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus)) return {};
    std::vector<std::filesystem::path> songs;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() == ".xm") songs.push_back(entry.path());
    }
    // Directory iteration order is unspecified; sorting makes each run pick the same song from the
    // same corpus.
    std::sort(songs.begin(), songs.end());
    for (const auto& path : songs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // The XM header holds the channel count as a little-endian 16-bit value at offset 68; the
        // size check keeps both reads in bounds.
        if (bytes.size() > 70 && bytes[68] == 8 && bytes[69] == 0) return bytes;
    }
    return {};
}

void prime(benchmark::State& state, std::vector<uint8_t> bytes) {
    if (bytes.empty()) {
        state.SkipWithError("no such song");
        return;
    }
    Module* song = load_bytes(std::move(bytes));
    if (song == nullptr) {
        state.SkipWithError("song did not load");
        return;
    }
    yolka::reset_test_device();
    yolka::set_audio_device_factory(yolka::make_test_audio_device);
    for (auto _ : state) {
        // Loading stays outside the timed loop, and stopping happens with the clock paused, so the
        // time is that of module_play starting a stopped song.
        if (!module_play(song)) state.SkipWithError("module_play failed");
        state.PauseTiming();
        module_stop(song);
        state.ResumeTiming();
    }
    yolka::set_audio_device_factory(nullptr);
    module_free(song);
}

void BM_PrimeBusyEightChannels(benchmark::State& state) {
    prime(state, busy_song());
}
BENCHMARK(BM_PrimeBusyEightChannels)->Unit(benchmark::kMillisecond);

void BM_PrimeEightChannelCorpusSong(benchmark::State& state) {
    prime(state, eight_channel_corpus_song());
}
BENCHMARK(BM_PrimeEightChannelCorpusSong)->Unit(benchmark::kMillisecond);

}  // namespace
