// The tick driver: which order and row each row tick plays, how long rows last, and the tempo.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "channels.h"
#include "mixer.h"
#include "replay.h"
#include "song_builder.h"

namespace yolka {
namespace {

using test::Cell;
using test::TestSong;

using Position = std::pair<int, int>;  // order, row
using Positions = std::vector<Position>;

// One effect to place in an otherwise empty cell; `track` is the channel, counted from 0.
struct Put {
    int pattern, row, track;
    uint8_t effect, param;
};

// pattern_rows[i] is the row count of pattern i, and orders name patterns by that index. It needs
// at least one pattern.
struct Layout {
    std::vector<int> pattern_rows;
    std::vector<int> orders;
    int restart;
};

// Builds a two-track song and gives the (order, row) of its first `rows` row ticks.
Positions play(const Layout& layout, const std::vector<Put>& puts, int rows) {
    // The constructor already adds pattern 0, so the loop below starts at 1.
    TestSong song(2, layout.pattern_rows[0]);
    for (size_t i = 1; i < layout.pattern_rows.size(); ++i)
        song.add_pattern(layout.pattern_rows[i]);
    // Two ticks per row are the fewest that leave a later tick to tell apart from the row tick.
    song.module.default_speed = 2;
    song.module.restart_position = static_cast<int16_t>(layout.restart);
    for (size_t i = 0; i < layout.orders.size(); ++i) {
        song.module.order_table[i] = static_cast<uint8_t>(layout.orders[i]);
    }
    song.module.song_length = static_cast<int16_t>(layout.orders.size());
    for (const Put& p : puts) song.put(p.pattern, p.row, p.track, {0, 0, 0, p.effect, p.param});
    song.start();
    Positions seen;
    while (static_cast<int>(seen.size()) < rows) {
        // Has to be read before the tick: 0 means the coming call plays a new row. After the call,
        // order_position and row name the row just played; on later ticks nothing is recorded.
        const bool row_tick = song.module.tick == 0;
        song.tick();
        if (row_tick) seen.emplace_back(song.module.order_position, song.module.row);
    }
    return seen;
}

// Both ends are included: rows_of(0, 2, 3) gives (0, 2) and (0, 3).
Positions rows_of(int order, int first, int last) {
    Positions p;
    for (int r = first; r <= last; ++r) p.emplace_back(order, r);
    return p;
}

// Joins stretches of rows so that an expected path reads in playing order.
Positions operator+(Positions a, const Positions& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Effect numbers behind the letters in the case names. The two hex digits after the letter are the
// parameter, so B02 is effect 11 with parameter 2.
constexpr uint8_t B = 11, D = 13, E = 14;

// The parameter of D is read as two decimal digits: 0x32 means row 32, while 0x70 would be row 70
// and falls back to row 0. Tracks run from left to right, so in D10 then B02 the jump sets the row
// back to 0, and in B02 then D10 row 10 stands. E62 jumps back twice, which makes three passes.
TEST(TickDriver, PositionEffects) {
    struct Case {
        const char* name;
        Layout layout;
        std::vector<Put> puts;
        Positions expected;
    };
    const Case cases[] = {
        {"one order plays forever", {{4}, {0}, 0}, {}, rows_of(0, 0, 3) + rows_of(0, 0, 1)},
        {"the end continues at the restart position",
         {{2, 2, 2}, {0, 1, 2}, 1},
         {},
         rows_of(0, 0, 1) + rows_of(1, 0, 1) + rows_of(2, 0, 1) + rows_of(1, 0, 1)},
        {"B02", {{4, 4, 4}, {0, 1, 2}, 0}, {{0, 1, 0, B, 2}}, rows_of(0, 0, 1) + rows_of(2, 0, 1)},
        {"B05 past the 4 orders goes to order 0",
         {{4, 4, 4}, {0, 1, 2, 2}, 0},
         {{1, 1, 0, B, 5}},
         rows_of(0, 0, 3) + rows_of(1, 0, 1) + rows_of(0, 0, 0)},
        {"D32 on the last order goes to order 0, not the restart position",
         {{40, 40}, {0, 1}, 1},
         {{0, 0, 0, B, 1}, {1, 0, 0, D, 0x32}},
         {{0, 0}, {1, 0}, {0, 32}, {0, 33}}},
        {"D70 goes to row 0 of the next order",
         {{4, 4}, {0, 1}, 0},
         {{0, 1, 0, D, 0x70}},
         rows_of(0, 0, 1) + rows_of(1, 0, 1)},
        {"D10 and B02 in a later track: order 2, row 0",
         {{16, 16, 16}, {0, 1, 2}, 0},
         {{0, 0, 0, D, 0x10}, {0, 0, 1, B, 2}},
         rows_of(0, 0, 0) + rows_of(2, 0, 1)},
        {"B02 and D10 in a later track: order 2, row 10",
         {{16, 16, 16}, {0, 1, 2}, 0},
         {{0, 0, 0, B, 2}, {0, 0, 1, D, 0x10}},
         rows_of(0, 0, 0) + rows_of(2, 10, 11)},
        {"E60 at row 4 and E62 at row 7: rows 4..7 three times",
         {{10}, {0}, 0},
         {{0, 4, 0, E, 0x60}, {0, 7, 0, E, 0x62}},
         rows_of(0, 0, 7) + rows_of(0, 4, 7) + rows_of(0, 4, 9) + rows_of(0, 0, 0)},
        {"E63 at row 5 without E60: rows 0..5 four times",
         {{8}, {0}, 0},
         {{0, 5, 1, E, 0x63}},
         rows_of(0, 0, 5) + rows_of(0, 0, 5) + rows_of(0, 0, 5) + rows_of(0, 0, 7)},
        // Rows the pattern lacks: that pattern plays from its first row.
        {"a break past the end of a shorter pattern",
         {{8, 4}, {0, 1}, 0},
         {{0, 0, 0, D, 0x06}},
         rows_of(0, 0, 0) + rows_of(1, 0, 3) + rows_of(0, 0, 0)},
        {"a loop start left from a longer pattern",
         {{8, 4}, {0, 1}, 0},
         {{0, 6, 0, E, 0x60}, {0, 6, 1, B, 1}, {1, 2, 0, E, 0x61}},
         rows_of(0, 0, 6) + rows_of(1, 0, 2) + rows_of(1, 0, 3) + rows_of(0, 0, 0)},
        // Only songs built by hand break these; the loader clamps them.
        {"a restart position past the song",
         {{2, 2}, {0, 1}, 5},
         {},
         rows_of(0, 0, 1) + rows_of(1, 0, 1) + rows_of(0, 0, 0)},
        {"a negative restart position",
         {{2, 2}, {0, 1}, -1},
         {},
         rows_of(0, 0, 1) + rows_of(1, 0, 1) + rows_of(0, 0, 0)},
        {"a pattern without rows",
         {{2, 0}, {0, 1}, 0},
         {},
         rows_of(0, 0, 1) + rows_of(1, 0, 0) + rows_of(0, 0, 1)},
        {"an order naming a pattern the song lacks",
         {{2}, {0, 7}, 0},
         {},
         rows_of(0, 0, 1) + rows_of(1, 0, 0) + rows_of(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected list also sets how long the song plays, so a case proves nothing about rows
        // beyond its last entry.
        EXPECT_EQ(play(c.layout, c.puts, static_cast<int>(c.expected.size())), c.expected);
    }
}

// Lengths in ticks of the first rows, from the ticks on which `tick` is 0.
std::vector<int> row_lengths(TestSong& song, int rows) {
    // Counts ticks until the module's tick returns to 0, which marks the end of a row. It starts
    // the song itself, so callers only build it.
    std::vector<int> lengths;
    int length = 0;
    song.start();
    while (static_cast<int>(lengths.size()) < rows) {
        song.tick();
        ++length;
        if (song.module.tick == 0) {
            lengths.push_back(length);
            length = 0;
            // The extra ticks must be used up when a row ends, or they would lengthen the next
            // one.
            EXPECT_EQ(song.module.pattern_delay_ticks, 0);
        }
    }
    return lengths;
}

// EEx adds x times the speed in force when its track is reached. EE2 at speed 6 gives 6 + 12 = 18
// ticks. With F03 in the later track the 12 are already fixed and the row lasts 3 + 12 = 15; with
// F03 first it lasts 3 + 6 = 9. Speed 0 gives rows of one tick, and twice 0 adds no delay.
TEST(TickDriver, RowLengthsUnderSpeedAndPatternDelay) {
    struct Case {
        const char* name;
        int speed;
        Cell first, second;  // row 0, tracks 0 and 1
        std::vector<int> lengths;
    };
    const Case cases[] = {
        {"speed 6", 6, {}, {}, {6, 6, 6}},
        {"EE2 at speed 6", 6, {0, 0, 0, E, 0xE2}, {}, {18, 6, 6}},
        {"F03", 6, {0, 0, 0, 15, 0x03}, {}, {3, 3, 3}},
        {"F00: every tick a row tick", 6, {0, 0, 0, 15, 0x00}, {}, {1, 1, 1}},
        {"F1F", 6, {0, 0, 0, 15, 0x1F}, {}, {31, 31}},
        {"speed 0 from the start", 0, {}, {}, {1, 1, 1}},
        {"EE2 then F03: the delay uses speed 6",
         6,
         {0, 0, 0, E, 0xE2},
         {0, 0, 0, 15, 3},
         {15, 3, 3}},
        {"F03 then EE2: the delay uses speed 3",
         6,
         {0, 0, 0, 15, 3},
         {0, 0, 0, E, 0xE2},
         {9, 3, 3}},
        {"F00 then EE2: no delay", 6, {0, 0, 0, 15, 0}, {0, 0, 0, E, 0xE2}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSong song(2);
        song.module.default_speed = static_cast<int16_t>(c.speed);
        song.put(0, 0, 0, c.first);
        song.put(0, 0, 1, c.second);
        EXPECT_EQ(row_lengths(song, static_cast<int>(c.lengths.size())), c.lengths);
    }
}

// The extra ticks of a pattern delay count on past the speed.
TEST(TickDriver, PatternDelayTicksCountOn) {
    TestSong song(1);
    song.put(0, 0, {0, 0, 0, E, 0xE2});
    song.start();
    std::vector<int> ticks;
    // Reads the tick before each call, so entry i is the tick about to play. EE2 at speed 6 gives
    // 0 to 17; the nineteenth call is already the row tick of row 1.
    for (int i = 0; i < 19; ++i) {
        ticks.push_back(song.module.tick);
        song.tick();
    }
    for (int i = 0; i < 18; ++i) EXPECT_EQ(ticks[i], i);
    EXPECT_EQ(ticks[18], 0);
    EXPECT_EQ(song.module.row, 1);
}

// Samples per tick are 110250 / BPM rounded down: 100 gives 1102, 32 gives 3445 and 255 gives 432.
// Parameters from 0x20 up set the BPM and leave the speed alone; 0x1F, in the row length cases, is
// still a speed.
TEST(TickDriver, TempoChangesGovernTheirOwnRowTick) {
    struct Case {
        uint8_t param;
        int32_t bpm, samples_per_tick;
    };
    const Case cases[] = {{0x20, 32, 3445}, {0x7D, 125, 882}, {0xFF, 255, 432}, {0x96, 150, 735}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "F" << std::hex << int(c.param));
        TestSong song(1);
        song.module.default_bpm = 100;
        song.put(0, 1, {0, 0, 0, 15, c.param});
        song.start();
        EXPECT_EQ(song.module.samples_per_tick, 1102);
        // Plays row 0 only. The effect stands in row 1, so the old tempo must still hold here.
        song.run_rows(1);
        EXPECT_EQ(song.module.samples_per_tick, 1102);
        song.tick();  // the row tick: the output engine reloads its count from this value
        EXPECT_EQ(song.module.bpm, c.bpm);
        EXPECT_EQ(song.module.samples_per_tick, c.samples_per_tick);
        EXPECT_EQ(song.module.speed, 6);
    }
}

// Only songs built by hand have these; the driver still stays inside its records.
TEST(TickDriver, SongsOutsideTheLoadersLimitsPlaySafely) {
    {
        SCOPED_TRACE("40 tracks: the first 32 have channels");
        TestSong song(40, 4);
        song.add_instrument();
        song.add_sample(1, 1000);
        for (int track = 0; track < 40; ++track) song.put(0, track, {49, 1, 0, 0, 0x37});
        song.start();
        // Eight rows are two passes over the 4-row pattern, so playback ends on row 3. That row
        // has no arpeggio, so the 32 voices are back at the plain frequency of the note.
        song.run_rows(8);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(channels[i].voice->frequency, 8363) << i;
        EXPECT_EQ(song.module.row, 3);
    }
    {
        SCOPED_TRACE("no tracks");
        TestSong song(0, 4);
        song.start();
        // Without cells to read, rows still advance: the sixth row played of a 4-row pattern is
        // row 1.
        song.run_rows(6);
        EXPECT_EQ(song.module.row, 1);
    }
    {
        SCOPED_TRACE("a song of 300 orders");
        TestSong song(1, 1);
        song.start();
        // The order list stays within 256 entries whatever the length says. The remaining orders
        // are 0, so each plays the single row of pattern 0: 256 rows end on order 255 and the next
        // one wraps to 0.
        song.module.song_length = 300;
        song.run_rows(256);
        EXPECT_EQ(song.module.order_position, 255);
        song.run_rows(1);
        EXPECT_EQ(song.module.order_position, 0);
    }
}

}  // namespace
}  // namespace yolka
