// MOD through the library: real songs and their durations, the timing effects' combinations,
// the forms the content is known by, damaged files, and the stereo separation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "format.h"
#include "library_songs.h"
#include "song_bytes.h"
#include "songwriter/mod.h"
#include "yolka/yolka.h"

namespace {

using library_songs::load;
using library_songs::Player;
using library_songs::render;
using modwriter::Cell;
using modwriter::period;

std::filesystem::path data(const char* name) {
    return std::filesystem::path(YOLKA_TEST_DATA_DIR) / name;
}

yolka_song_info info_of(yolka_player* p) {
    yolka_song_info info{};
    EXPECT_EQ(yolka_get_song_info(p, &info), YOLKA_OK);
    return info;
}

// Songs nobody here wrote. Their durations are what openmpt123 --info gives for them (Debian's
// openmpt123, as a black box): 01:01.439, 02:27.839 and 01:09.119, rounded down to the
// millisecond; xmp --load-only agrees to the second (1min01s, 2min28s, 1min09s). Our tick is a
// whole number of frames, so the ends may differ by less than a frame per tick: a few ms.
TEST(ModSongs, LoadAndLastAsTheirTrackerPlaysThem) {
    struct Song {
        const char* file;
        int64_t reference_ms;
        int orders;
    };
    for (const Song& s :
         {Song{"android-commando_hiscore.mod", 61439, 6}, Song{"AnarchyMenu1.mod", 147839, 17},
          Song{"tecnoballz-high-score.mod", 69119, 9}}) {
        SCOPED_TRACE(s.file);
        Player p = load(song_bytes::read_file(data(s.file)));
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(yolka_song_format(p.get()), "MOD");
        const yolka_song_info info = info_of(p.get());
        EXPECT_STREQ(info.tracker, "ProTracker");
        EXPECT_EQ(info.channels, 4);
        EXPECT_EQ(info.orders, s.orders);
        EXPECT_EQ(info.instruments, 31);
        EXPECT_NEAR(static_cast<double>(info.pass_ms), static_cast<double>(s.reference_ms), 5.0);
        // The whole render ends where the duration says.
        const std::vector<int16_t> all = render(p.get(), 44100u * 60 * 4, 44100);
        EXPECT_EQ(static_cast<int64_t>(all.size() / 2) * 1000 / 44100, info.duration_ms);
    }
}

// 64 rows at speed 6 and tempo 125 last 7680 ms; the timing effects change that by whole rows.
TEST(ModSongs, TimingEffectsAndTheirCombinations) {
    struct Placed {
        int order, row, track;
        Cell cell;
    };
    struct Case {
        const char* name;
        std::vector<Placed> cells;
        int64_t pass_ms;
        bool fifteen = false;
    };
    const Case cases[] = {
        {"nothing", {}, 2 * 7680},
        {"E60 .. E62: rows 0..3 three times",
         {{0, 0, 0, {0, 0, 0xE, 0x60}}, {0, 3, 0, {0, 0, 0xE, 0x62}}},
         7680 + 72 * 120},
        {"loops on two tracks at once",
         {{0, 0, 0, {0, 0, 0xE, 0x60}},
          {0, 1, 0, {0, 0, 0xE, 0x61}},
          {0, 2, 1, {0, 0, 0xE, 0x60}},
          {0, 3, 1, {0, 0, 0xE, 0x61}}},
         7680 + (64 + 2 + 2) * 120},
        {"B then D on one row: B's order, D's row",
         {{0, 5, 0, {0, 0, 0xB, 0x01}}, {0, 5, 1, {0, 0, 0xD, 0x10}}},
         (6 + 54) * 120},
        {"D then B on one row: B's order from its first row",
         {{0, 5, 0, {0, 0, 0xD, 0x10}}, {0, 5, 1, {0, 0, 0xB, 0x01}}},
         (6 + 64) * 120},
        {"Dxx is decimal", {{0, 5, 0, {0, 0, 0xD, 0x4A}}}, (6 + 14) * 120},
        // ProTracker lands a row past the break's target beside a pattern delay.
        {"EE1 then D10: row 11",
         {{0, 5, 0, {0, 0, 0xE, 0xE1}}, {0, 5, 1, {0, 0, 0xD, 0x10}}},
         (6 + 1 + 53) * 120},
        {"D10 then EE1: row 11",
         {{0, 5, 0, {0, 0, 0xD, 0x10}}, {0, 5, 1, {0, 0, 0xE, 0xE1}}},
         (6 + 1 + 53) * 120},
        {"D10 then EE0: row 10",
         {{0, 5, 0, {0, 0, 0xD, 0x10}}, {0, 5, 1, {0, 0, 0xE, 0xE0}}},
         (6 + 54) * 120},
        {"Dxx past 63 breaks to row 0", {{0, 5, 0, {0, 0, 0xD, 0x70}}}, (6 + 64) * 120},
        {"Bxx past the song goes to order 0", {{1, 5, 0, {0, 0, 0xB, 0x40}}}, (64 + 6) * 120},
        {"EE2 holds the row three times as long", {{0, 0, 0, {0, 0, 0xE, 0xE2}}}, 7680 + 66 * 120},
        {"F00 does nothing", {{0, 0, 0, {0, 0, 0xF, 0x00}}}, 2 * 7680},
        {"F01", {{0, 0, 0, {0, 0, 0xF, 0x01}}}, 2 * 64 * 20},
        {"F1F is the last speed", {{0, 0, 0, {0, 0, 0xF, 0x1F}}}, 2 * 64 * 31 * 20},
        // Tempo 32: ticks of 44100 * 5 / 64 = 3445 whole frames, from the row's second tick (its
        // first keeps tempo 125's 882, as ProTracker's CIA timer takes the new tempo).
        {"F20 is the first tempo",
         {{0, 0, 0, {0, 0, 0xF, 0x20}}},
         (882 + (2LL * 64 * 6 - 1) * 3445) * 1000 / 44100},
        {"FFF",
         {{0, 0, 0, {0, 0, 0xF, 0xFF}}},
         (882 + (2LL * 64 * 6 - 1) * (44100 * 5 / 510)) * 1000 / 44100},
        {"F40 on a later row: its first tick at the tempo before",
         {{0, 1, 0, {0, 0, 0xF, 0x40}}},
         (6 * 882 + 882 + (2LL * 64 * 6 - 7) * (44100 * 5 / 128)) * 1000 / 44100},
        // The 15-sample form is timed by the vertical blank: Fxx is a speed, of its low digit.
        {"15 samples: F03 is a speed", {{0, 0, 0, {0, 0, 0xF, 0x03}}}, 2 * 64 * 3 * 20, true},
        {"15 samples: F1F is speed 15", {{0, 0, 0, {0, 0, 0xF, 0x1F}}}, 2 * 64 * 15 * 20, true},
        {"15 samples: F40 does nothing", {{0, 0, 0, {0, 0, 0xF, 0x40}}}, 2 * 7680, true},
        {"15 samples: F00 does nothing", {{0, 0, 0, {0, 0, 0xF, 0x00}}}, 2 * 7680, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modwriter::Song song;
        song.fifteen_samples = c.fifteen;
        song.restart = c.fifteen ? 0x78 : 0x7F;
        song.orders = {0, 1};
        song.add_pattern();
        song.add_pattern();
        song.samples.push_back(modwriter::Sample::square("one", 32));
        song.patterns[0].at(0, 2) = {period("C-2"), 1, 0, 0};
        for (const Placed& p : c.cells) {
            song.patterns[static_cast<size_t>(p.order)].at(p.row, p.track) = p.cell;
        }
        Player p = load(modwriter::write_mod(song));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(info_of(p.get()).pass_ms, c.pass_ms);
        EXPECT_STREQ(info_of(p.get()).tracker, c.fifteen ? "Soundtracker" : "ProTracker");
        // Playback ends where the duration says.
        const std::vector<int16_t> all = render(p.get(), 44100u * 200, 44100);
        EXPECT_EQ(static_cast<int64_t>(all.size() / 2) * 1000 / 44100, c.pass_ms);
    }
}

// Seeks land on the frame a straight render reaches, also inside rows whose new tempo waits
// for their second tick, and at speed 1, where it is the next row's.
TEST(ModSongs, SeeksLandExactlyWhereATempoWaits) {
    modwriter::Song song;
    song.orders = {0};
    song.add_pattern();
    song.samples.push_back(modwriter::Sample::square("one", 32));
    song.patterns[0].at(0, 0) = {period("C-2"), 1, 0xF, 0x40};
    song.patterns[0].at(3, 1) = {period("E-2"), 1, 0xF, 0xA0};
    song.patterns[0].at(9, 2) = {0, 0, 0xF, 0x01};
    song.patterns[0].at(10, 2) = {0, 0, 0xF, 0x21};
    song.patterns[0].at(12, 2) = {0, 0, 0xF, 0x06};
    song.patterns[0].at(20, 0) = {0, 0, 0xE, 0xE2};
    song.patterns[0].at(20, 1) = {0, 0, 0xF, 0x90};
    library_songs::expect_exact_seeks("tempo changes", modwriter::write_mod(song), 1);
}

// The 15-sample form has no tag: it is taken only when every field is plausible, so that other
// files of 600 bytes and more are not mistaken for it.
TEST(ModSongs, FifteenSampleFormOnlyWhenPlausible) {
    modwriter::Song song;
    song.fifteen_samples = true;
    song.restart = 0x78;
    song.orders = {0};
    song.add_pattern().at(0, 0) = {period("C-2"), 1, 0, 0};
    song.samples.push_back(modwriter::Sample::square("one", 32));
    const std::vector<uint8_t> good = modwriter::write_mod(song);
    {
        Player p = load(good);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(info_of(p.get()).instruments, 15);
        EXPECT_EQ(info_of(p.get()).channels, 4);
    }
    struct Spoiled {
        const char* name;
        size_t at;
        uint8_t value;
    };
    for (const Spoiled& s :
         {Spoiled{"a control byte in the title", 3, 0x07},
          Spoiled{"a volume above 64", 20 + 25, 65}, Spoiled{"a finetune", 20 + 24, 1},
          Spoiled{"a song length of 0", 470, 0}, Spoiled{"a song length above 128", 470, 129},
          Spoiled{"an order of 64", 472 + 100, 64}}) {
        SCOPED_TRACE(s.name);
        std::vector<uint8_t> bytes = good;
        bytes[s.at] = s.value;
        yolka_status status = YOLKA_OK;
        const yolka_options options{0, 0};
        EXPECT_EQ(yolka_load_memory(bytes.data(), bytes.size(), &options, &status), nullptr);
        EXPECT_EQ(status, YOLKA_ERROR_FORMAT);
    }
    // Text and noise of the same size are no songs.
    std::vector<uint8_t> noise(good.size());
    srand(7);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rand());
    std::vector<uint8_t> text(good.size(), 'a');
    for (const auto* bytes : {&noise, &text}) {
        yolka_status status = YOLKA_OK;
        EXPECT_EQ(yolka_load_memory(bytes->data(), bytes->size(), nullptr, &status), nullptr);
        EXPECT_EQ(status, YOLKA_ERROR_FORMAT);
    }
}

// Cut files keep what they hold, huge counts and offsets stay inside the file: every such song
// loads (or is refused) and plays a second without leaving its records.
TEST(ModSongs, DamagedFilesLoadSafelyOrAreRefused) {
    modwriter::Song song = [] {
        modwriter::Song s;
        s.orders = {0, 1, 0};
        s.add_pattern();
        s.add_pattern();
        s.samples.push_back(modwriter::Sample::square("one", 32, 64));
        s.samples.push_back(modwriter::Sample::square("two", 20, 30));
        for (int r = 0; r < 64; r += 4) {
            s.patterns[0].at(r, r % 4) = {period("C-2"), 1, 9, 0x08};
            s.patterns[1].at(r, 3 - r % 4) = {period("G-2"), 2, 0xE, 0x93};
        }
        return s;
    }();
    const std::vector<uint8_t> whole = modwriter::write_mod(song);

    // Cut anywhere: before the tag the file is no MOD; after it, it plays what is there.
    for (size_t size = 1; size < whole.size(); size += 251) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        yolka_status status = YOLKA_OK;
        Player p(yolka_load_memory(cut.data(), cut.size(), nullptr, &status));
        if (size < 1084) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(status, YOLKA_ERROR_FORMAT);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(render(p.get(), 44100).size(), 2u * 44100);
    }

    struct Damage {
        const char* name;
        std::vector<std::pair<size_t, uint8_t>> bytes;
    };
    const Damage damages[] = {
        {"sample lengths of 128 KB", {{20 + 22, 0xFF}, {20 + 23, 0xFF}, {50 + 22, 0xFF}}},
        {"a loop starting past the end", {{20 + 26, 0xFF}, {20 + 27, 0x00}}},
        {"a loop running past the end", {{20 + 28, 0x7F}, {20 + 29, 0xFF}}},
        {"orders naming pattern 127", {{952 + 1, 127}, {952 + 127, 127}}},
        {"a song length of 255", {{950, 255}}},
        {"sample numbers up to 255 in the cells", {{1084, 0xF0}, {1086, 0xF0}}},
        {"periods of 4095 and 1",
         {{1084 + 4, 0x0F}, {1084 + 5, 0xFF}, {1084 + 8, 0}, {1084 + 9, 1}}},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bytes = whole;
        for (const auto& [at, value] : d.bytes) bytes[at] = value;
        Player p = load(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(render(p.get(), 44100).size(), 2u * 44100);
        yolka_position at;
        ASSERT_EQ(yolka_seek_ms(p.get(), 100000), YOLKA_OK);
        ASSERT_EQ(yolka_get_position(p.get(), &at), YOLKA_OK);
    }
}

// At 100 % the Amiga's hard panning: a note on track 0 is heard on the left only. 0 % is mono;
// in between each side takes (1 - s) / 2 of the other.
TEST(ModSongs, StereoSeparation) {
    modwriter::Song song;
    song.orders = {0};
    song.add_pattern().at(0, 0) = {period("C-2"), 1, 0, 0};
    song.samples.push_back(modwriter::Sample::square("one", 32, 64));
    const std::vector<uint8_t> bytes = modwriter::write_mod(song);
    Player p = load(bytes);
    EXPECT_EQ(yolka_stereo_separation(p.get()), 100);
    const std::vector<int16_t> hard = render(p.get(), 4410);
    bool heard = false;
    for (size_t i = 0; i < hard.size(); i += 2) {
        EXPECT_EQ(hard[i + 1], 0) << i;
        heard = heard || hard[i] != 0;
    }
    EXPECT_TRUE(heard);

    struct Wide {
        int percent;
        double right_per_left;
    };
    for (const Wide& w : {Wide{0, 1.0}, Wide{50, 1.0 / 3}, Wide{100, 0.0}}) {
        Player q = load(bytes);
        ASSERT_EQ(yolka_set_stereo_separation(q.get(), w.percent), YOLKA_OK);
        ASSERT_EQ(yolka_seek_ms(q.get(), 0), YOLKA_OK);
        const std::vector<int16_t> out = render(q.get(), 4410);
        for (size_t i = 0; i < out.size(); i += 2) {
            // The hard mix's left side, shared out between the two.
            const double own = (1.0 + w.percent / 100.0) / 2 * hard[i];
            EXPECT_NEAR(out[i], own, 1.0) << w.percent << " at " << i;
            EXPECT_NEAR(out[i + 1], own * w.right_per_left, 1.0) << w.percent << " at " << i;
        }
    }
    EXPECT_EQ(yolka_set_stereo_separation(p.get(), 201), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_set_stereo_separation(p.get(), -1), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_set_stereo_separation(nullptr, 100), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_stereo_separation(nullptr), 0);
    EXPECT_EQ(yolka_song_format(nullptr), nullptr);
}

// ProTracker 1/2 adds 9xx to where the channel's notes start: once on a row without a note (the
// sounding note plays on), twice beside a note (which starts after the first); a sample number
// starts over at 0. The left track leans on that start, the right one plays the same positions
// with a sample number and the whole offset on every note: the two sides must be equal.
TEST(ModSongs, SampleOffsetAddsToTheStartAsProTrackerDoes) {
    modwriter::Song song;
    song.orders = {0};
    auto& rows = song.add_pattern();
    const uint16_t c1 = period("C-1");
    rows.at(0, 0) = {c1, 1, 9, 2};  // at 2 blocks; the start moves on to 4
    rows.at(0, 1) = {c1, 1, 9, 2};
    rows.at(1, 0) = {c1, 0, 9, 0};  // at 4 + 2; the start moves on to 8
    rows.at(1, 1) = {c1, 1, 9, 6};
    rows.at(2, 0) = {c1, 0, 0, 0};  // at 8
    rows.at(2, 1) = {c1, 1, 9, 8};
    rows.at(3, 0) = {c1, 1, 0, 0};  // a sample number: at 0 again
    rows.at(3, 1) = {c1, 1, 0, 0};
    rows.at(4, 0) = {0, 0, 9, 3};   // no note: plays on, the start moves on to 3
    rows.at(5, 0) = {c1, 0, 0, 0};  // at 3
    rows.at(5, 1) = {c1, 1, 9, 3};
    rows.at(6, 0) = {c1, 0, 9, 1};  // at 3 + 1; the start moves on to 5
    rows.at(6, 1) = {c1, 1, 9, 4};
    rows.at(7, 0) = {c1, 0, 0, 0};  // at 5
    rows.at(7, 1) = {c1, 1, 9, 5};
    rows.at(8, 0) = {0, 0, 0xE, 0xC0};
    rows.at(8, 1) = rows.at(8, 0);
    rows.at(9, 0) = {0, 0, 0xB, 1};
    // A block of 256 bytes at each level, so that where a note plays from shows in its level.
    modwriter::Sample blocks;
    blocks.name = "blocks";
    for (int block = 0; block < 24; ++block) {
        blocks.data.insert(blocks.data.end(), 256, static_cast<int8_t>((block + 1) * 5));
    }
    song.samples.push_back(blocks);
    Player p = load(modwriter::write_mod(song));
    ASSERT_NE(p, nullptr);
    const std::vector<int16_t> out = render(p.get(), 44100u * 2);
    const size_t row = 5292;  // speed 6 at tempo 125
    ASSERT_GE(out.size(), 2 * 9 * row);
    for (size_t r = 0; r < 9; ++r) {
        SCOPED_TRACE(r);
        // Past the volume ramp, the left side plays what the right side does.
        for (size_t i = r * row + 200; i < (r + 1) * row; i += 97) {
            ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
        }
        if (r < 8) {
            EXPECT_NE(out[2 * (r * row + 200)], 0);
        }
    }
    // The starts that the rows name, heard.
    EXPECT_GT(out[2 * (1 * row + 200)], out[2 * (0 * row + 5000)]);
    EXPECT_GT(out[2 * (2 * row + 200)], out[2 * (1 * row + 5000)]);
}

// The multi-channel forms play by FastTracker 2's own rules in the library and by the greeting's
// XM rules when asked, both on the Amiga's PAL clock (3546895 / period).
TEST(ModSongs, MultiChannelFormsPlayOnThePalClock) {
    modwriter::Song song;
    song.tag = "6CHN";
    song.channels = 6;
    song.orders = {0};
    song.add_pattern().at(0, 0) = {period("C-2"), 1, 0, 0};
    song.samples.push_back(modwriter::Sample::square("one", 16, 64));
    const std::vector<uint8_t> bytes = modwriter::write_mod(song);
    auto crossings = [&](yolka_rules rules) {
        Player p = load(bytes);
        EXPECT_NE(p, nullptr);
        if (p == nullptr) return 0;
        EXPECT_EQ(yolka_set_replay_rules(p.get(), rules), YOLKA_OK);
        const std::vector<int16_t> out = render(p.get(), 44100 * 2);
        int n = 0;
        for (size_t i = 2; i < out.size(); i += 2) n += (out[i] < 0) != (out[i - 2] < 0);
        return n;
    };
    const int tracker = crossings(YOLKA_RULES_TRACKER);
    const int greeting = crossings(YOLKA_RULES_GREETING);
    // C-2 is period 428: 8287.1 Hz (the XM clock's 8362.9 Hz would be 1045 crossings a second),
    // a square of 16 frames: 1036 crossings a second.
    EXPECT_NEAR(tracker, 2 * 2 * 3546895.0 / 428 / 16, 4);
    EXPECT_NEAR(greeting, 2 * 2 * 3546895.0 / 428 / 16, 4);
}

// The multi-channel forms' 880 gives both sides exactly the same; 840 gives the right a quarter
// of the sound by the greeting's linear law, and a quarter of the power by FastTracker 2's.
TEST(ModSongs, MultiChannelPanningHasAnExactMiddle) {
    const std::pair<yolka_rules, double> laws[] = {
        {YOLKA_RULES_GREETING, 0.25},
        {YOLKA_RULES_TRACKER, 0.5 / (0.5 + std::sqrt(0.75))},
    };
    for (const auto& [rules, share] : laws)
        for (const uint8_t volume : {64, 48, 33, 32, 20}) {
            SCOPED_TRACE(int(volume));
            SCOPED_TRACE(int(rules));
            modwriter::Song song;
            song.tag = "8CHN";
            song.channels = 8;
            song.orders = {0};
            song.add_pattern().at(0, 4) = {period("C-2"), 1, 0x8, 0x80};
            song.patterns[0].at(8, 4) = {0, 0, 0x8, 0x40};
            song.samples.push_back(modwriter::Sample::square("one", 32, 64));
            song.samples[0].volume = volume;
            Player p = load(modwriter::write_mod(song));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(yolka_set_replay_rules(p.get(), rules), YOLKA_OK);
            const std::vector<int16_t> out = render(p.get(), 44100 * 2);
            // Rows 0..7 at the middle, 8.. at 840 (speed 6: 120 ms a row); past the ramps.
            bool heard = false;
            for (size_t f = 2000; f < 8 * 5292; ++f) {
                ASSERT_EQ(out.at(2 * f), out.at(2 * f + 1)) << f;
                heard = heard || out[2 * f] != 0;
            }
            EXPECT_TRUE(heard);
            double left = 0;
            double right = 0;
            for (size_t f = 9 * 5292; f < 16 * 5292; ++f) {
                left += std::abs(out.at(2 * f));
                right += std::abs(out.at(2 * f + 1));
            }
            EXPECT_NEAR(right / (left + right), share, 0.01);
        }
}

// The greeting's module layer loads through the same detection.
TEST(ModSongs, TheModuleLayerLoadsModToo) {
    Module* m = song_bytes::load(song_bytes::read_file(data("android-commando_hiscore.mod")));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_STREQ(yolka::format_of(*m).name, "MOD");
    EXPECT_TRUE(module_free(m));
}

// XM is known by its content too, whatever the file is called, and reports its format.
TEST(ModSongs, XmReportsItsFormat) {
    Player p = load(song_bytes::read_file(library_songs::corpus("heroes05.xm")));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(yolka_song_format(p.get()), "XM");
}

}  // namespace
