// Songs whose timing is made to cost: passes that never come back (cut at the hour), rows hours
// long, and hundreds of large patterns declared in a few bytes. Shared by the tests, which check
// what the player makes of them, and the benchmarks, which time their loading.
#ifndef YOLKA_TESTS_HOSTILE_SONGS_H
#define YOLKA_TESTS_HOSTILE_SONGS_H

#include <cstdint>
#include <string>
#include <vector>

#include "songwriter/xm.h"

namespace hostile_songs {

struct Hostile {
    std::string name;
    xmwriter::Song song;
    // At 44100 Hz: the first pass, and three passes (cut where a pass has lasted an hour, at the
    // first tick from there); by FastTracker 2's rules where they differ (-1: the same).
    int64_t pass_ms, three_passes_ms;
    int64_t ft2_pass_ms = -1, ft2_three_passes_ms = -1;
};

// 255 BPM at speed 1: a row is one tick of 432 frames at 44100 Hz, 367 500 rows to the hour.
inline xmwriter::Song fast_song(int channels) {
    xmwriter::Song song;
    song.channel_count = static_cast<uint16_t>(channels);
    song.speed = 1;
    song.bpm = 255;
    return song;
}

inline std::vector<Hostile> songs() {
    std::vector<Hostile> list;
    {
        // A loop whose start lies after its end: the second time through pattern 0 its end
        // goes forward to the start, and the pattern runs out with the count running; order 2
        // then goes round for ever from the restart position, and no row played again ends the
        // pass. (No jump or break, which FastTracker 2's rules let end the count.)
        xmwriter::Song song = fast_song(2);
        song.orders = {0, 0, 1};
        song.restart_position = 2;
        song.add_pattern(4).at(2, 0) = {0, 0, 0, 0x0E, 0x61};
        song.patterns[0].at(3, 0) = {0, 0, 0, 0x0E, 0x60};
        song.add_pattern(2);
        list.push_back({"a loop left running, two rows for ever", song, 3600000, 10800000});
    }
    {
        // Two rows looped by 15 tracks at once, with counts 1 to 15: the loop ends only when
        // all counts reach 0 together, after 720 720 rounds (almost four hours), and the state
        // never repeats before.
        xmwriter::Song song = fast_song(32);
        song.orders = {0};
        auto& p = song.add_pattern(2);
        for (int t = 0; t < 15; ++t) {
            p.at(0, t) = {0, 0, 0, 0x0E, 0x60};
            p.at(1, t) = {0, 0, 0, 0x0E, static_cast<uint8_t>(0x61 + t)};
        }
        // By FastTracker 2's rules one loop repeats at a time: 1 + 2 + ... + 15 rounds, 242
        // rows of 432 frames.
        list.push_back({"fifteen loops of different counts", song, 3600000, 10800000, 2370, 7111});
    }
    {
        // 32 BPM, speed 31 and a delay of 15 on every row: 496 ticks of 3445 frames, 38.75 s a
        // row; 256 rows never end within the hour.
        xmwriter::Song song = fast_song(3);
        song.orders = {0};
        auto& p = song.add_pattern(256);
        p.at(0, 0) = {0, 0, 0, 0x0F, 0x20};
        p.at(0, 1) = {0, 0, 0, 0x0F, 0x1F};
        for (int r = 0; r < 256; ++r) p.at(r, 2) = {0, 0, 0, 0x0E, 0xEF};
        // Ticks fall every 3445 frames: the passes end at ticks 46085, 92170 and 138255.
        list.push_back({"rows of 38 seconds", song, 3600064, 10800192});
    }
    {
        // 256 orders of 256-row patterns on 32 tracks, none with cells in the file.
        xmwriter::Song song = fast_song(32);
        for (int i = 0; i < 256; ++i) {
            song.orders.push_back(static_cast<uint8_t>(i));
            song.add_pattern(256).omit_data = true;
        }
        // 65 536 rows of 432 frames, then order 0 again.
        list.push_back({"256 large patterns without cells", song, 641985, 1925955});
    }
    return list;
}

}  // namespace hostile_songs

#endif
