// The timing walk against playback: every row starts on the same frame with the same ticks, on
// songs built to trip the position rules, random songs full of them, and the real songs; then
// the durations of songs whose passes never come back.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine.h"
#include "ft2_rules.h"
#include "hostile_songs.h"
#include "library_songs.h"
#include "mod_loader.h"
#include "replay.h"
#include "song_bytes.h"
#include "songwriter/xm.h"
#include "timing_walk.h"
#include "track_row.h"

namespace {

struct PlayedRow {
    int64_t frame;
    int32_t order, row;
    bool loop_running;
    std::vector<int64_t> ticks;  // frames where its ticks start
};

// The first `rows` rows as the replay engine plays them (with its channels and voices; silently,
// which moves everything on as mixing does).
std::vector<PlayedRow> play_rows(const Module& loaded, int32_t rate, size_t rows) {
    Module song = loaded;
    auto engine = std::make_unique<yolka::Engine>();
    engine->song = &song;
    engine->rate = rate;
    yolka::reset_playback(*engine);
    std::vector<PlayedRow> out;
    const int32_t block = yolka::block_frames_at(rate);
    // One row more than asked, so that the last one asked has all its ticks.
    for (int64_t base = 0; out.size() <= rows; base += block) {
        yolka::mix_song(*engine, nullptr, block, [&](int32_t offset) {
            const bool row_tick = song.tick == 0;
            bool running = false;
            for (int t = 0; t < yolka::tracks_in_use(song); ++t) {
                running = running || engine->channels[t].loop_count != 0;
            }
            yolka::replay_tick(*engine);
            if (row_tick)
                out.push_back({base + offset, song.order_position, song.row, running, {}});
            out.back().ticks.push_back(base + offset);
        });
    }
    out.resize(rows);
    return out;
}

// Compares the walk's first `rows` rows with playback's, by the loader's rules or by `rules`;
// false (with the first difference reported) when they part.
bool walk_agrees(const std::vector<uint8_t>& bytes, int32_t rate, size_t rows,
                 const std::string& what, const ModuleFormat* rules = nullptr) {
    Module* song = song_bytes::load(bytes);
    if (song == nullptr) {
        ADD_FAILURE() << what << ": does not load";
        return false;
    }
    if (rules != nullptr) song->format = rules;
    const std::vector<PlayedRow> played = play_rows(*song, rate, rows);
    const yolka::TimingCells cells(*song);
    yolka::TimingWalk walk(*song, cells, rate);
    bool same = true;
    for (size_t i = 0; i < rows && same; ++i) {
        const yolka::RowTiming w = walk.next_row();
        const PlayedRow& p = played[i];
        std::vector<int64_t> ticks;
        for (int32_t k = 0; k < w.ticks; ++k) ticks.push_back(w.frame + int64_t{k} * w.tick_frames);
        same = w.frame == p.frame && w.order == p.order && w.row == p.row &&
               w.loop_running == p.loop_running && ticks == p.ticks;
        EXPECT_TRUE(same) << what << " at " << rate << " Hz, row " << i << ": walked order "
                          << w.order << " row " << w.row << " at " << w.frame << " (" << w.ticks
                          << " ticks of " << w.tick_frames << ", loop " << w.loop_running
                          << "), played order " << p.order << " row " << p.row << " at " << p.frame
                          << " (" << p.ticks.size() << " ticks, loop " << p.loop_running << ")";
    }
    module_free(song);
    return same;
}

xmwriter::Song rows_song(std::vector<uint16_t> rows, int speed = 3) {
    xmwriter::Song song = library_songs::row_song(std::move(rows));
    song.channel_count = 4;
    for (auto& p : song.patterns) {
        p.channels = 4;
        p.cells.assign(static_cast<size_t>(p.rows) * 4, {});
    }
    song.speed = static_cast<uint16_t>(speed);
    return song;
}

void put(xmwriter::Song& song, int pattern, int row, int track, uint8_t effect, uint8_t param) {
    song.patterns[static_cast<size_t>(pattern)].at(row, track) = {0, 0, 0, effect, param};
}

struct Case {
    std::string name;
    xmwriter::Song song;
};

std::vector<Case> tripping_songs() {
    std::vector<Case> cases;
    {
        xmwriter::Song s = rows_song({8, 8, 8, 8});
        put(s, 0, 3, 0, 0x0B, 2);  // jump, then a break in a later track: order 2, row 5
        put(s, 0, 3, 2, 0x0D, 0x05);
        put(s, 2, 6, 1, 0x0D, 0x02);  // break, then a jump in a later track: order 1, row 0
        put(s, 2, 6, 3, 0x0B, 1);
        put(s, 1, 4, 0, 0x0B, 9);     // a jump past the song: order 0
        put(s, 3, 2, 0, 0x0D, 0x70);  // a break past row 63: row 0 of the next order
        cases.push_back({"jump and break on one row", s});
    }
    {
        xmwriter::Song s = rows_song({16, 4});
        put(s, 0, 1, 0, 0x0E, 0x60);  // rows 1..6 three times; rows 2..4 twice in each
        put(s, 0, 6, 0, 0x0E, 0x62);
        put(s, 0, 2, 1, 0x0E, 0x60);
        put(s, 0, 4, 1, 0x0E, 0x61);
        put(s, 0, 4, 2, 0x0E, 0x60);  // and rows 4..5 four times, across the others' ends
        put(s, 0, 5, 2, 0x0E, 0x63);
        cases.push_back({"loops in loops", s});
    }
    {
        xmwriter::Song s = rows_song({8, 4});
        put(s, 0, 2, 0, 0x0E, 0x60);
        put(s, 0, 5, 0, 0x0E, 0x62);
        put(s, 0, 5, 1, 0x0E, 0xE2);  // the loop's last row delayed each time round
        put(s, 0, 3, 2, 0x0E, 0xE1);
        put(s, 0, 3, 3, 0x0F, 0x05);  // a speed change after the delay in the same row
        cases.push_back({"delays with loops", s});
    }
    {
        xmwriter::Song s = rows_song({8, 4});
        put(s, 0, 1, 0, 0x0E, 0x60);
        put(s, 0, 1, 1, 0x0F, 0x00);  // speed 0 at the loop's start
        put(s, 0, 3, 1, 0x0F, 0xC8);  // 200 BPM inside it
        put(s, 0, 4, 0, 0x0E, 0x62);
        put(s, 0, 4, 1, 0x0F, 0x40);  // tempo and speed on the loop's last row
        put(s, 0, 4, 2, 0x0F, 0x02);
        put(s, 0, 4, 3, 0x0E, 0xE3);  // and a delay of speed 2 there
        cases.push_back({"speed 0 and tempo changes on a loop row", s});
    }
    {
        xmwriter::Song s = rows_song({16, 8, 8});
        put(s, 0, 10, 0, 0x0E, 0x60);  // a loop start left from a longer pattern
        put(s, 1, 3, 0, 0x0E, 0x62);   // names row 10 of an 8-row pattern
        put(s, 0, 2, 1, 0x0D, 0x04);   // a break into pattern 1's loop body
        put(s, 2, 1, 1, 0x0E, 0x60);
        put(s, 2, 6, 1, 0x0E, 0x61);
        put(s, 1, 5, 2, 0x0B, 0x02);  // a jump from inside a loop into another
        put(s, 2, 7, 2, 0x0D, 0x03);
        cases.push_back({"jumps into a loop", s});
    }
    {
        xmwriter::Song s = rows_song({4, 6, 3});
        s.orders = {0, 1, 2, 1};
        s.restart_position = 1;
        put(s, 1, 5, 3, 0x0D, 0x40);  // a break to row 40 of a 3-row pattern
        cases.push_back({"the order list's restart", s});
    }
    {
        xmwriter::Song s = rows_song({4, 4, 4});
        s.patterns[1].omit_data = true;  // a pattern with no cells in the file
        s.orders = {0, 1, 3, 2};         // and one the file lacks
        put(s, 2, 2, 0, 0x0F, 0x01);
        cases.push_back({"patterns without cells", s});
    }
    return cases;
}

// Songs of random rows full of the effects that move the position.
std::vector<Case> random_songs(int count) {
    std::mt19937 random(2024);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    std::vector<Case> cases;
    for (int k = 0; k < count; ++k) {
        std::vector<uint16_t> rows;
        for (int p = 1 + pick(4); p > 0; --p) rows.push_back(static_cast<uint16_t>(1 + pick(12)));
        xmwriter::Song s = rows_song(rows, pick(8));
        s.bpm = static_cast<uint16_t>(32 + pick(224));
        for (int o = pick(5); o > 0; --o) s.orders.push_back(static_cast<uint8_t>(pick(5)));
        s.restart_position = static_cast<uint16_t>(pick(static_cast<int>(s.orders.size()) + 1));
        for (auto& p : s.patterns) {
            for (int r = 0; r < p.rows; ++r) {
                for (int t = 0; t < 4; ++t) {
                    if (pick(3) != 0) continue;
                    static const uint8_t effects[] = {0x0B, 0x0D, 0x0E, 0x0E, 0x0E, 0x0F, 0x0F};
                    const uint8_t effect = effects[pick(7)];
                    uint8_t param = static_cast<uint8_t>(pick(256));
                    if (effect == 0x0E)
                        param = static_cast<uint8_t>((pick(2) ? 0x60 : 0xE0) | pick(4));
                    if (effect == 0x0B) param = static_cast<uint8_t>(pick(8));
                    if (effect == 0x0F && pick(2)) param = static_cast<uint8_t>(pick(6));
                    p.at(r, t) = {0, 0, 0, effect, param};
                }
            }
        }
        cases.push_back({"random", s});
    }
    return cases;
}

TEST(TimingWalk, EveryRowStartsWhereAndAsPlaybackStartsIt) {
    std::vector<Case> cases = tripping_songs();
    for (Case& c : random_songs(40)) cases.push_back(std::move(c));
    for (const auto& h : hostile_songs::songs()) cases.push_back({h.name, h.song});
    int n = 0;
    for (const Case& c : cases) {
        const std::string what = c.name + " " + std::to_string(n++);
        const std::vector<uint8_t> bytes = xmwriter::write_xm(c.song);
        for (const int32_t rate : {44100, 8000, 192000}) walk_agrees(bytes, rate, 400, what);
    }
    for (const auto& path : song_bytes::corpus_songs()) {
        // Past the end of the first pass of every one of them.
        walk_agrees(song_bytes::read_file(path), 44100, 3000, path.filename().string());
    }
}

// Pattern loops by FastTracker 2's rules: a loop going back wins over the jumps and breaks of its
// row; each track keeps its own loop; loops that restart each other for ever.
std::vector<Case> ft2_loop_songs() {
    std::vector<Case> cases;
    {
        xmwriter::Song s = rows_song({6, 6, 6});
        put(s, 0, 1, 1, 0x0E, 0x60);
        put(s, 0, 3, 1, 0x0E, 0x61);
        put(s, 0, 3, 2, 0x0D, 0x02);  // a break right of the loop
        put(s, 1, 1, 2, 0x0E, 0x60);
        put(s, 1, 3, 2, 0x0E, 0x62);
        put(s, 1, 3, 0, 0x0B, 0x00);  // a jump left of it
        cases.push_back({"loops before a break and a jump", s});
    }
    {
        xmwriter::Song s = rows_song({6, 6});
        put(s, 0, 0, 1, 0x0E, 0x60);  // nested on two tracks
        put(s, 0, 2, 2, 0x0E, 0x60);
        put(s, 0, 3, 2, 0x0E, 0x61);
        put(s, 0, 4, 1, 0x0E, 0x61);
        put(s, 1, 3, 1, 0x0E, 0x62);  // two on one row
        put(s, 1, 3, 2, 0x0E, 0x63);
        cases.push_back({"nested loops, two on a row", s});
    }
    {
        xmwriter::Song s = rows_song({8});
        put(s, 0, 1, 1, 0x0E, 0x60);  // one loop start, two ends: for ever
        put(s, 0, 3, 1, 0x0E, 0x61);
        put(s, 0, 5, 1, 0x0E, 0x62);
        cases.push_back({"a loop that never ends", s});
    }
    {
        xmwriter::Song s = rows_song({8, 4});
        put(s, 0, 1, 1, 0x0E, 0x60);  // two ends on a row beside a delay
        put(s, 0, 2, 2, 0x0E, 0x60);
        put(s, 0, 4, 1, 0x0E, 0x62);
        put(s, 0, 4, 2, 0x0E, 0x61);
        put(s, 0, 4, 3, 0x0E, 0xE1);
        cases.push_back({"two loop ends beside EEx", s});
    }
    return cases;
}

// By XM's FastTracker 2 rules, and by the multi-channel MOD's, which share their row tick.
TEST(TimingWalk, Ft2RulesRowsStartWhereAndAsPlaybackStartsThem) {
    std::vector<Case> cases = tripping_songs();
    for (Case& c : ft2_loop_songs()) cases.push_back(std::move(c));
    for (Case& c : random_songs(40)) cases.push_back(std::move(c));
    int n = 0;
    for (const Case& c : cases) {
        const std::string what = c.name + " " + std::to_string(n++);
        const std::vector<uint8_t> bytes = xmwriter::write_xm(c.song);
        walk_agrees(bytes, 44100, 400, what, &yolka::xm_ft2_format);
        walk_agrees(bytes, 44100, 400, what + " as a MOD", &yolka::mod_ft2_format);
    }
}

TEST(TimingWalk, PassesThatNeverComeBackEndAtTheHour) {
    for (const auto& h : hostile_songs::songs()) {
        library_songs::Player p = library_songs::load(xmwriter::write_xm(h.song), 0, 2);
        ASSERT_NE(p, nullptr) << h.name;
        yolka_song_info info;
        ASSERT_EQ(yolka_get_song_info(p.get(), &info), YOLKA_OK);
        EXPECT_EQ(info.pass_ms, h.ft2_pass_ms >= 0 ? h.ft2_pass_ms : h.pass_ms) << h.name;
        EXPECT_EQ(info.duration_ms,
                  h.ft2_three_passes_ms >= 0 ? h.ft2_three_passes_ms : h.three_passes_ms)
            << h.name;
        ASSERT_EQ(yolka_set_replay_rules(p.get(), YOLKA_RULES_GREETING), YOLKA_OK);
        ASSERT_EQ(yolka_get_song_info(p.get(), &info), YOLKA_OK);
        EXPECT_EQ(info.pass_ms, h.pass_ms) << h.name << ", the greeting's rules";
        EXPECT_EQ(info.duration_ms, h.three_passes_ms) << h.name << ", the greeting's rules";
    }
}

}  // namespace
