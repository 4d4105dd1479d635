// Songs and helpers for the tests of the library interface (yolka_*): players loaded from
// bytes, whole renders, and small writer-made songs whose timing is known row by row.
#ifndef YOLKA_TESTS_LIBRARY_SONGS_H
#define YOLKA_TESTS_LIBRARY_SONGS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "song_bytes.h"
#include "songwriter/xm.h"
#include "yolka/yolka.h"

namespace library_songs {

struct PlayerDeleter {
    void operator()(yolka_player* p) const { yolka_free(p); }
};
using Player = std::unique_ptr<yolka_player, PlayerDeleter>;

inline Player load(const std::vector<uint8_t>& bytes, int rate = 0, int repeats = 0) {
    const yolka_options options{rate, repeats};
    yolka_status status = YOLKA_ERROR_ARGUMENT;
    Player p(yolka_load_memory(bytes.data(), bytes.size(), &options, &status));
    if (p != nullptr && status != YOLKA_OK) return nullptr;
    return p;
}

// Renders until the song ends or `limit` frames are out, in pieces of `piece` frames.
inline std::vector<int16_t> render(yolka_player* p, size_t limit, size_t piece = 1000) {
    std::vector<int16_t> out(limit * 2);
    size_t done = 0;
    while (done < limit) {
        const size_t got =
            yolka_render_s16(p, out.data() + done * 2, std::min(piece, limit - done));
        done += got;
        if (got == 0) break;
    }
    out.resize(done * 2);
    return out;
}

inline std::filesystem::path corpus(const char* name) {
    return std::filesystem::path(YOLKA_CORPUS_DIR) / name;
}

// One cycle of a sine every 64 frames, looped: at C-5 (8363 * 2 Hz) a tone of 261.3 Hz.
inline xmwriter::Sample sine_sample() {
    std::vector<int16_t> wave(64);
    for (size_t i = 0; i < wave.size(); ++i) {
        wave[i] =
            static_cast<int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * i / 64)));
    }
    return xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 0, 64);
}

// Speed 1 at 125 BPM: every row is one tick of 882 frames at 44100 Hz (20 ms). Order i plays
// pattern i; each pattern has `rows` rows and starts a note on its first row.
inline xmwriter::Song row_song(std::vector<uint16_t> pattern_rows) {
    xmwriter::Song song;
    song.name = "row song";
    song.channel_count = 2;
    song.speed = 1;
    song.bpm = 125;
    for (size_t i = 0; i < pattern_rows.size(); ++i) {
        song.orders.push_back(static_cast<uint8_t>(i));
        song.add_pattern(pattern_rows[i]).at(0, 0) = {static_cast<uint8_t>(49 + i), 1, 0, 0, 0};
    }
    auto& ins = song.add_instrument("sine");
    ins.samples.push_back(sine_sample());
    ins.samples.back().name = "one cycle";
    return song;
}

inline constexpr int64_t row_frames = 882;

// Seeks a player of the song to times across its passes and checks each against a straight
// render of it, frame for frame; prints a line per seek.
inline void expect_exact_seeks(const char* name, const std::vector<uint8_t>& bytes, int repeats) {
    Player straight = load(bytes, 0, repeats);
    ASSERT_NE(straight, nullptr) << name;
    yolka_song_info info;
    yolka_get_song_info(straight.get(), &info);
    const int64_t total = info.duration_ms;
    const std::vector<int16_t> all = render(straight.get(), 44100u * 60 * 30, 44100);
    const int64_t frames = static_cast<int64_t>(all.size() / 2);
    ASSERT_EQ(frames * 1000 / 44100, total) << name;

    Player p = load(bytes, 0, repeats);
    const int64_t pass = info.pass_ms;
    const int64_t times[] = {
        0,        1,    19,       20,         1234,       pass / 3,  pass / 2 + 7,
        pass - 1, pass, pass + 1, pass + 500, total - 20, total - 1, total / 2 + 3};
    for (const int64_t t : times) {
        if (t < 0 || t > total) continue;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(yolka_seek_ms(p.get(), t), YOLKA_OK);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        const int64_t frame = (t * 44100 + 999) / 1000;
        yolka_position at;
        yolka_get_position(p.get(), &at);
        EXPECT_EQ(at.frame, frame) << name << " at " << t;
        EXPECT_EQ(at.time_ms, t) << name;
        const std::vector<int16_t> after = render(p.get(), 44100 * 2, 3000);
        const size_t expected = static_cast<size_t>(std::min<int64_t>(44100 * 2, frames - frame));
        ASSERT_EQ(after.size(), expected * 2) << name << " at " << t;
        const bool equal = std::equal(after.begin(), after.end(), all.begin() + frame * 2);
        EXPECT_TRUE(equal) << name << " at " << t;
        std::printf("%-40s %10lld %10lld %8d %10lld  %s\n", name, static_cast<long long>(t),
                    static_cast<long long>(frame), at.pass, static_cast<long long>(took),
                    equal ? "yes" : "NO");
    }
}

}  // namespace library_songs

#endif
