// S3M songs through the library and the loader: the file's fields as the song holds them, the
// timing commands in durations, AdLib songs, damaged files, and real songs nobody here wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "library_songs.h"
#include "memory_stream.h"
#include "s3m_loader.h"
#include "s3m_rules.h"
#include "song_bytes.h"
#include "songwriter/s3m.h"

namespace {

using library_songs::load;
using library_songs::Player;
using library_songs::render;
using s3mwriter::command;
using s3mwriter::note;

// One track, one sample; `rows` patterns of 64 rows with a note on each pattern's first row.
s3mwriter::Song plain_song(int patterns = 1) {
    s3mwriter::Song song;
    song.use_channels(1);
    for (int p = 0; p < patterns; ++p) {
        song.add_pattern().at(0, 0) = {note(4, 0), 1, 32, 0, 0};
        // The order list names each pattern once, in sequence, so at the default speed a pass
        // lasts patterns * 64 rows * 6 ticks. Tests that need another order replace the list.
        song.orders.push_back(static_cast<uint8_t>(p));
    }
    // The loop spans the whole sample, so a note goes on sounding until the song ends or another
    // event stops it.
    song.instruments.push_back(
        s3mwriter::Instrument::pcm8(std::vector<int16_t>(4000, 60)).with_loop(0, 4000));
    return song;
}

// Sets only the effect of a cell and leaves its note, instrument and volume. A cell holds one
// command, so a second call on the same cell replaces the first; cases that need two commands on a
// row put the other on channel 1, which the song must have in use.
void put(s3mwriter::Song& song, int pattern, int row, int channel, char letter, uint8_t info) {
    song.patterns[pattern].at(row, channel).command = command(letter);
    song.patterns[pattern].at(row, channel).info = info;
}

// Frames of a tick at 44100 Hz and `bpm`, as the engine counts them.
int64_t tick_frames(int bpm) {
    // The float constants and the truncation are part of the expected figure. At 125 BPM the
    // result is 882 frames, at 32 BPM 3445 (3445.3 cut down). With 0.4f kept but an exact 0.001,
    // 125 BPM would land just under 882 and be cut to 881, and every duration below would be off.
    return static_cast<int64_t>(1000.0 / (bpm * static_cast<double>(0.4f)) * 44100 *
                                static_cast<double>(0.001f));
}

TEST(S3mTiming, CommandsThatMoveTheSongPosition) {
    struct Case {
        const char* name;
        void (*make)(s3mwriter::Song&);
        int patterns;
        int64_t frames;  // of the first pass
    };
    const int64_t t125 = tick_frames(125);
    const Case cases[] = {
        {"break on row 3", [](s3mwriter::Song& s) { put(s, 0, 3, 0, 'C', 0x00); }, 1, 4 * 6 * t125},
        {"A00 changes nothing",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'A', 0x00);
             put(s, 0, 3, 0, 'C', 0x00);
         },
         1, 4 * 6 * t125},
        {"A03",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'A', 0x03);
             put(s, 0, 3, 0, 'C', 0x00);
         },
         1, 4 * 3 * t125},
        {"A40 is a speed of 64, not a tempo",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'A', 0x40);
             put(s, 0, 0, 1, 'C', 0x00);
         },
         1, 64 * t125},
        {"T1F slides the tempo up by 15 on each later tick",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'T', 0x1F);
             put(s, 0, 3, 0, 'C', 0x00);
         },
         1,
         t125 + tick_frames(140) + tick_frames(155) + tick_frames(170) + tick_frames(185) +
             19 * tick_frames(200)},
        {"T20 is the slowest tempo",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'T', 0x20);
             put(s, 0, 3, 0, 'C', 0x00);
         },
         1, 4 * 6 * tick_frames(32)},
        {"break is decimal: C10 goes to row 10",
         [](s3mwriter::Song& s) { put(s, 0, 0, 0, 'C', 0x10); }, 2, (1 + 54) * 6 * t125},
        {"pattern loop: SB0, SB2",
         [](s3mwriter::Song& s) {
             put(s, 0, 1, 0, 'S', 0xB0);
             put(s, 0, 2, 0, 'S', 0xB2);
             put(s, 0, 3, 0, 'C', 0x00);
         },
         1, (1 + 2 * 3 + 1) * 6 * t125},
        {"pattern delay SE2 with a break",
         [](s3mwriter::Song& s) { put(s, 0, 0, 0, 'S', 0xE2), put(s, 0, 0, 1, 'C', 0x00); }, 1,
         3 * 6 * t125},
        {"jump and break on one row: order 2, row 62",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'B', 0x02);
             put(s, 0, 0, 1, 'C', 0x62);
         },
         3, (1 + 2) * 6 * t125},
        {"only the row's first SEx counts",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'S', 0xE2);
             put(s, 0, 0, 1, 'S', 0xE5);
             put(s, 0, 1, 0, 'C', 0x00);
         },
         1, (3 + 1) * 6 * t125},
        {"only the row's first SEx counts, the other way round",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'S', 0xE5);
             put(s, 0, 0, 1, 'S', 0xE2);
             put(s, 0, 1, 0, 'C', 0x00);
         },
         1, (6 + 1) * 6 * t125},
        {"a new pattern starts the loop at its row 0 (SB0 of an earlier one is forgotten)",
         [](s3mwriter::Song& s) {
             put(s, 0, 10, 0, 'S', 0xB0);
             put(s, 1, 5, 0, 'S', 0xB1);
             put(s, 1, 6, 0, 'C', 0x00);
         },
         2, (64 + 6 + 6 + 1) * 6 * t125},
        {"loop then jump back to the start ends the pass",
         [](s3mwriter::Song& s) {
             put(s, 0, 0, 0, 'S', 0xB0);
             put(s, 0, 1, 0, 'S', 0xB1);
             put(s, 0, 2, 0, 'B', 0x00);
         },
         1, (2 * 2 + 1) * 6 * t125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = plain_song(c.patterns);
        song.use_channels(2);
        c.make(song);
        Player p = load(s3mwriter::write_s3m(song));
        ASSERT_NE(p, nullptr);
        yolka_song_info info;
        ASSERT_EQ(yolka_get_song_info(p.get(), &info), YOLKA_OK);
        EXPECT_EQ(info.pass_ms, c.frames * 1000 / 44100);
        EXPECT_EQ(render(p.get(), 44100 * 60).size() / 2, static_cast<size_t>(c.frames));
    }
}

// Tempo slides: T0x slides down and T1x up by x on each later tick of the row (every
// repetition's, under SEx), down to 33 (T20 sets 32) and up to 255; T00 repeats the track's own
// last T, a slide or a set tempo, not the memory D and the others share (as openmpt123 plays
// them; xmp ignores T under 20). Both the song's length and its render count so.
TEST(S3mTiming, TempoSlidesAndTheirMemory) {
    struct Tempo {
        int ticks;
        int bpm;
    };
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, char, uint8_t>> cells;  // row, track, command, info
        std::vector<Tempo> ticks;                                // until the break
    };
    const Case cases[] = {
        {"T02 on row 1",
         {{1, 0, 'T', 0x02}, {3, 1, 'C', 0x00}},
         {{7, 125}, {1, 123}, {1, 121}, {1, 119}, {1, 117}, {13, 115}}},
        {"T00 repeats T02",
         {{1, 0, 'T', 0x02}, {2, 0, 'T', 0x00}, {3, 1, 'C', 0x00}},
         {{7, 125},
          {1, 123},
          {1, 121},
          {1, 119},
          {1, 117},
          {2, 115},
          {1, 113},
          {1, 111},
          {1, 109},
          {1, 107},
          {7, 105}}},
        {"T00 repeats T60, a tempo set, after T02",
         {{1, 0, 'T', 0x02}, {2, 0, 'T', 0x60}, {3, 0, 'T', 0x00}, {4, 1, 'C', 0x00}},
         {{7, 125}, {1, 123}, {1, 121}, {1, 119}, {1, 117}, {1, 115}, {18, 96}}},
        {"T00 takes T's own memory, not D04's",
         {{1, 0, 'T', 0x12}, {2, 0, 'D', 0x04}, {3, 0, 'T', 0x00}, {4, 1, 'C', 0x00}},
         {{7, 125},
          {1, 127},
          {1, 129},
          {1, 131},
          {1, 133},
          {8, 135},
          {1, 137},
          {1, 139},
          {1, 141},
          {1, 143},
          {7, 145}}},
        {"slides stop at 33",
         {{1, 0, 'T', 0x21}, {2, 0, 'T', 0x05}, {3, 1, 'C', 0x00}},
         {{6, 125}, {18, 33}}},
        {"and at 255",
         {{1, 0, 'T', 0xFA}, {2, 0, 'T', 0x1F}, {3, 1, 'C', 0x00}},
         {{6, 125}, {7, 250}, {11, 255}}},
        {"every repetition of a delayed row slides",
         {{1, 0, 'T', 0x05}, {1, 1, 'S', 0xE1}, {2, 1, 'C', 0x00}},
         {{7, 125},
          {1, 120},
          {1, 115},
          {1, 110},
          {1, 105},
          {2, 100},
          {1, 95},
          {1, 90},
          {1, 85},
          {1, 80},
          {7, 75}}},
        {"at speed 1 there is no later tick",
         {{0, 1, 'A', 0x01}, {1, 0, 'T', 0x05}, {3, 1, 'C', 0x00}},
         {{4, 125}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = plain_song();
        song.use_channels(2);
        // A square, whose pitch the agreement script can follow (a constant has none).
        std::vector<int16_t> square(4000);
        for (size_t i = 0; i < square.size(); ++i) square[i] = i % 32 < 16 ? 60 : -60;
        song.instruments[0] = s3mwriter::Instrument::pcm8(square).with_loop(0, 4000);
        for (const auto& [row, track, letter, info] : c.cells)
            put(song, 0, row, track, letter, info);
        int64_t frames = 0;
        for (const Tempo& t : c.ticks) frames += t.ticks * tick_frames(t.bpm);
        Player p = load(s3mwriter::write_s3m(song));
        ASSERT_NE(p, nullptr);
        yolka_song_info info;
        ASSERT_EQ(yolka_get_song_info(p.get(), &info), YOLKA_OK);
        EXPECT_EQ(info.pass_ms, frames * 1000 / 44100);
        EXPECT_EQ(render(p.get(), 44100 * 60).size() / 2, static_cast<size_t>(frames));
    }
}

// A packed length shorter than the pattern's data does not cut the pattern: the rows are read
// on to the 64th (A01 on row 40 takes effect, the first row's note sounds).
TEST(S3mLoader, PatternsReadPastTheirStoredLength) {
    const int64_t t125 = tick_frames(125);
    for (const uint16_t packed : {0, 2, 7, 40}) {
        SCOPED_TRACE(packed);
        s3mwriter::Song song = plain_song();
        put(song, 0, 40, 0, 'A', 0x01);
        song.patterns[0].packed_length = packed;
        Player p = load(s3mwriter::write_s3m(song));
        ASSERT_NE(p, nullptr);
        yolka_song_info info;
        ASSERT_EQ(yolka_get_song_info(p.get(), &info), YOLKA_OK);
        const int64_t frames = (40 * 6 + 24) * t125;
        EXPECT_EQ(info.pass_ms, frames * 1000 / 44100);
        const std::vector<int16_t> all = render(p.get(), 44100 * 60);
        EXPECT_EQ(all.size() / 2, static_cast<size_t>(frames));
        EXPECT_NE(all.at(2000), 0);
    }
}

// The panning law: linear, the right side's share of the sound being X's xx / 80 (X40 gives both
// sides exactly the same) and S8x's x / 15 (in whole 256ths, rounded down past S87: S87 is 120,
// S88 137), each side's gain rounded on its own from the voice's 128 levels.
TEST(S3mPanning, LinearWithAnExactMiddle) {
    struct Pan {
        char letter;
        uint8_t info;
        double right_share;
    };
    std::vector<Pan> pans;
    for (int x = 0; x <= 0x80; x += 0x10) pans.push_back({'X', static_cast<uint8_t>(x), x / 128.0});
    for (int y = 0; y < 16; ++y) {
        pans.push_back({'S', static_cast<uint8_t>(0x80 | y), ((y * 256 + 8) / 15) / 256.0});
    }
    for (const uint8_t volume : {64, 33}) {
        SCOPED_TRACE(testing::Message() << "volume " << int(volume));
        s3mwriter::Song song;
        song.use_channels(1);
        song.orders = {0, 1};
        song.add_pattern();
        song.add_pattern();
        std::vector<int16_t> square(64);
        for (size_t i = 0; i < square.size(); ++i) square[i] = i < 32 ? 100 : -100;
        song.instruments.push_back(s3mwriter::Instrument::pcm8(square).with_loop(0, 64));
        song.patterns[0].at(0, 0) = {note(4, 0), 1, volume, 0, 0};
        for (size_t i = 0; i < pans.size(); ++i) {
            put(song, static_cast<int>(i / 32), static_cast<int>(i % 32) * 2, 0, pans[i].letter,
                pans[i].info);
        }
        Player p = load(s3mwriter::write_s3m(song));
        ASSERT_NE(p, nullptr);
        const std::vector<int16_t> out = render(p.get(), 44100 * 8);
        const size_t step = static_cast<size_t>(2 * 6 * tick_frames(125));  // two rows a panning
        for (size_t i = 0; i < pans.size(); ++i) {
            SCOPED_TRACE(testing::Message() << pans[i].letter << std::hex << int(pans[i].info));
            // The middle of the step, past the volume ramps.
            double left = 0;
            double right = 0;
            bool equal = true;
            for (size_t f = i * step + step / 4; f < i * step + 3 * step / 4; ++f) {
                left += std::abs(out.at(2 * f));
                right += std::abs(out.at(2 * f + 1));
                equal = equal && out[2 * f] == out[2 * f + 1];
            }
            ASSERT_GT(left + right, 0);
            EXPECT_NEAR(right / (left + right), pans[i].right_share, volume == 64 ? 0.005 : 0.01);
            EXPECT_EQ(equal, pans[i].right_share == 0.5);
            EXPECT_EQ(right == 0, pans[i].right_share == 0);
            EXPECT_EQ(left == 0, pans[i].right_share == 1);
        }
    }
}

// The balance and the loudness hold at low volumes: each side's gain is the linear law's share
// of the volume, unrounded, so the left/right ratio is (256 - p) : p at volume 1 as at 64, the
// middle gives both sides the very same samples, and the loudness follows the volume (as
// ScreamTracker 3 plays them).
TEST(S3mPanning, BalanceAndLevelHoldAtLowVolumes) {
    struct Pan {
        char letter;
        uint8_t info;
        int of_256;  // the pan on the law's scale, 0 left .. 256 right
    };
    std::vector<Pan> pans;
    for (int x = 0; x <= 0x80; x += 0x10) pans.push_back({'X', static_cast<uint8_t>(x), 2 * x});
    for (const int y : {1, 7, 8, 14}) {
        pans.push_back({'S', static_cast<uint8_t>(0x80 | y), (y * 256 + 8) / 15});
    }
    const uint8_t volumes[] = {64, 33, 16, 8, 5, 4, 3, 2, 1};
    s3mwriter::Song song;
    song.use_channels(1);
    song.instruments.push_back(
        s3mwriter::Instrument::pcm8(std::vector<int16_t>(4000, 120)).with_loop(0, 4000));
    int row = 0;
    for (const uint8_t volume : volumes) {
        for (const Pan& pan : pans) {
            if (row % 64 == 0) {
                song.add_pattern();
                song.orders.push_back(static_cast<uint8_t>(row / 64));
            }
            song.patterns.back().at(row % 64, 0) = {note(4, 0), 1, volume, command(pan.letter),
                                                    pan.info};
            ++row;
        }
    }
    put(song, static_cast<int>(song.patterns.size()) - 1, row % 64, 0, 'C', 0x00);
    Player p = load(s3mwriter::write_s3m(song));
    ASSERT_NE(p, nullptr);
    const size_t step = static_cast<size_t>(6 * tick_frames(125));
    std::vector<float> out(2 * step * (row + 1));
    ASSERT_EQ(yolka_render_f32(p.get(), out.data(), step * row), step * row);
    double full_total = 0;
    row = 0;
    for (const uint8_t volume : volumes) {
        for (const Pan& pan : pans) {
            SCOPED_TRACE(testing::Message() << "volume " << int(volume) << " " << pan.letter
                                            << std::hex << int(pan.info));
            // Ticks 2 to 4 of the row, past the volume ramps.
            double left = 0;
            double right = 0;
            bool same = true;
            for (size_t f = row * step + step / 3; f < row * step + 5 * step / 6; ++f) {
                left += std::abs(out[2 * f]);
                right += std::abs(out[2 * f + 1]);
                same = same && out[2 * f] == out[2 * f + 1];
            }
            ASSERT_GT(left + right, 0);
            EXPECT_EQ(same, pan.of_256 == 128);
            EXPECT_EQ(left == 0, pan.of_256 == 256);
            EXPECT_EQ(right == 0, pan.of_256 == 0);
            if (left > 0 && right > 0) {
                EXPECT_NEAR(left / right * pan.of_256 / (256 - pan.of_256), 1.0, 1e-5);
            }
            if (row == 0) full_total = left + right;
            EXPECT_NEAR((left + right) / full_total * 64 / volume, 1.0, 0.01);
            ++row;
        }
    }
}

// Rule left, plain equivalent right: a parameter without a command feeds the memory the
// commands share (D00 after it slides by 08, as ScreamTracker 3 plays it).
TEST(S3mMemory, AParameterWithoutACommandFeedsTheSharedMemory) {
    s3mwriter::Song song = plain_song();
    song.use_channels(2);
    song.patterns[0].at(0, 1) = song.patterns[0].at(0, 0);
    song.patterns[0].at(0, 0).volume = 64;
    song.patterns[0].at(0, 1).volume = 64;
    song.patterns[0].at(1, 0).info = 0x08;  // no command
    put(song, 0, 2, 0, 'D', 0x00);
    put(song, 0, 2, 1, 'D', 0x08);
    put(song, 0, 4, 0, 'C', 0x00);
    Player p = load(s3mwriter::write_s3m(song));
    ASSERT_NE(p, nullptr);
    const std::vector<int16_t> out = render(p.get(), 44100 * 2);
    ASSERT_GT(out.size(), 2u * 3 * 5292);
    int16_t loudest = 0;
    for (size_t f = 0; f < out.size() / 2; ++f) {
        ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
        loudest = std::max(loudest, out[2 * f]);
    }
    // And the slide happened: row 3 is quieter than row 0.
    EXPECT_LT(std::abs(out.at(2 * (3 * 5292 + 100))), loudest / 2);
}

// Rule left, plain equivalent right: B and C feed the memory the commands share as any other
// command does (D00 after B01 slides as D01), while H00 and U00 read only their own (no
// vibrato after D44 alone; after H44 and D82, H44), as ScreamTracker 3 plays them.
TEST(S3mMemory, JumpsAndBreaksFeedItVibratosKeepTheirOwn) {
    struct Case {
        const char* name;
        void (*make)(s3mwriter::Song&);
    };
    const Case cases[] = {
        {"B01, then D00 slides as D01",
         [](s3mwriter::Song& s) {
             put(s, 0, 1, 0, 'B', 0x01);
             put(s, 1, 0, 0, 'D', 0x00);
             put(s, 1, 0, 1, 'D', 0x01);
             put(s, 1, 3, 1, 'C', 0x00);
         }},
        {"C05, then D00 slides as D05",
         [](s3mwriter::Song& s) {
             put(s, 0, 1, 0, 'C', 0x05);
             put(s, 1, 5, 0, 'D', 0x00);
             put(s, 1, 5, 1, 'D', 0x05);
             put(s, 1, 8, 1, 'C', 0x00);
         }},
        {"D44, then H00 has no vibrato",
         [](s3mwriter::Song& s) {
             for (const int track : {0, 1}) put(s, 0, 1, track, 'D', 0x44);
             for (int row = 2; row < 6; ++row) put(s, 0, row, 0, 'H', 0x00);
         }},
        {"D44, then U00 has no vibrato",
         [](s3mwriter::Song& s) {
             for (const int track : {0, 1}) put(s, 0, 1, track, 'D', 0x44);
             for (int row = 2; row < 6; ++row) put(s, 0, row, 0, 'U', 0x00);
         }},
        {"H44 and D82, then H00 is H44",
         [](s3mwriter::Song& s) {
             for (const int track : {0, 1}) {
                 put(s, 0, 1, track, 'H', 0x44);
                 put(s, 0, 2, track, 'D', 0x82);
             }
             for (int row = 3; row < 6; ++row) {
                 put(s, 0, row, 0, 'H', 0x00);
                 put(s, 0, row, 1, 'H', 0x44);
             }
         }},
        {"U44 and D82, then U00 is U44",
         [](s3mwriter::Song& s) {
             for (const int track : {0, 1}) {
                 put(s, 0, 1, track, 'U', 0x44);
                 put(s, 0, 2, track, 'D', 0x82);
             }
             for (int row = 3; row < 6; ++row) {
                 put(s, 0, row, 0, 'U', 0x00);
                 put(s, 0, row, 1, 'U', 0x44);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song;
        song.use_channels(2);
        song.orders = {0, 1};
        song.add_pattern();
        song.add_pattern();
        // A square of 32 frames, so that a vibrato is heard.
        std::vector<int16_t> wave(8000);
        for (size_t i = 0; i < wave.size(); ++i) wave[i] = i % 32 < 16 ? 100 : -100;
        song.instruments.push_back(s3mwriter::Instrument::pcm8(wave).with_loop(0, 8000));
        for (const int track : {0, 1}) song.patterns[0].at(0, track) = {note(4, 0), 1, 48, 0, 0};
        put(song, 0, 8, 1, 'C', 0x00);
        put(song, 1, 63, 1, 'C', 0x00);
        c.make(song);
        Player p = load(s3mwriter::write_s3m(song));
        ASSERT_NE(p, nullptr);
        const std::vector<int16_t> out = render(p.get(), 44100 * 4);
        ASSERT_GT(out.size(), 2u * 4 * 6 * tick_frames(125));
        int16_t loudest = 0;
        for (size_t f = 0; f < out.size() / 2; ++f) {
            ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
            loudest = std::max(loudest, out[2 * f]);
        }
        EXPECT_GT(loudest, 1000);
    }
}

// Rule left, plain equivalent right: after SCx has cut the note, Qxy with a rising volume has
// nothing to start again (ScreamTracker 3 stays silent), as after a cut in the note column.
TEST(S3mNotes, RetriggerDoesNotBringBackACutNote) {
    s3mwriter::Song song = plain_song();
    song.use_channels(2);
    for (const int track : {0, 1}) {
        song.patterns[0].at(0, track) = {note(4, 0), 1, 32, command('S'), 0xC1};
        song.patterns[0].at(2, track) = {note(4, 0), 1, 32, 0, 0};
    }
    put(song, 0, 1, 0, 'Q', 0xB1);
    song.patterns[0].at(3, 0).note = s3mwriter::note_cut;
    song.patterns[0].at(3, 1).note = s3mwriter::note_cut;
    put(song, 0, 4, 0, 'Q', 0xB1);
    put(song, 0, 5, 0, 'C', 0x00);
    Player p = load(s3mwriter::write_s3m(song));
    ASSERT_NE(p, nullptr);
    const std::vector<int16_t> out = render(p.get(), 44100 * 2);
    ASSERT_EQ(out.size() / 2, static_cast<size_t>(6 * 6 * tick_frames(125)));
    for (size_t f = 0; f < out.size() / 2; ++f) ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
    // And row 2's note sounds between the cuts.
    EXPECT_NE(out.at(2 * (2 * 6 * tick_frames(125) + 1000)), 0);
}

// Rule left, plain equivalent right: a note without an instrument starts at the last Oxx's
// offset (not summed with it), until a note with an instrument starts from 0 again (as
// ScreamTracker 3 plays it).
TEST(S3mOffset, ANoteWithoutAnInstrumentKeepsTheOffset) {
    s3mwriter::Song song;
    song.use_channels(2);
    song.orders = {0};
    s3mwriter::Pattern& p = song.add_pattern();
    // Four stretches of 4096 frames, each a square an octave above the one before.
    std::vector<int16_t> wave;
    for (int stretch = 0; stretch < 4; ++stretch) {
        const int cycle = 64 >> stretch;
        for (int i = 0; i < 4096; ++i) wave.push_back(i % cycle < cycle / 2 ? 100 : -100);
    }
    song.instruments.push_back(s3mwriter::Instrument::pcm8(wave));
    constexpr uint8_t none = s3mwriter::no_volume;
    const uint8_t offset = command('O');
    for (const int track : {0, 1}) {
        p.at(0, track) = {note(4, 0), 1, 64, offset, 0x10};
        p.at(8, track) = {note(4, 0), 1, none, 0, 0};
    }
    p.at(4, 0) = {note(4, 0), 0, none, 0, 0};
    p.at(4, 1) = {note(4, 0), 0, none, offset, 0x10};
    p.at(6, 0) = {note(4, 0), 0, none, offset, 0x20};
    p.at(6, 1) = {note(4, 0), 0, none, offset, 0x20};
    p.at(12, 0) = {note(4, 0), 0, none, 0, 0};
    p.at(12, 1) = {note(4, 0), 1, none, 0, 0};
    put(song, 0, 14, 0, 'C', 0x00);
    Player player = load(s3mwriter::write_s3m(song));
    ASSERT_NE(player, nullptr);
    const std::vector<int16_t> out = render(player.get(), 44100 * 3);
    ASSERT_EQ(out.size() / 2, static_cast<size_t>(15 * 6 * tick_frames(125)));
    for (size_t f = 0; f < out.size() / 2; ++f) ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
}

// Rule left, plain equivalent right: an offset past the loop's end wraps round the loop (O28 and
// O40 on a loop from 0800 to 2000 start where O10 does), as ScreamTracker 3 plays it.
TEST(S3mOffset, PastTheLoopsEndWrapsRoundTheLoop) {
    s3mwriter::Song song;
    song.use_channels(2);
    song.orders = {0};
    s3mwriter::Pattern& p = song.add_pattern();
    std::vector<int16_t> wave;
    for (int stretch = 0; stretch < 3; ++stretch) {
        const int cycle = 64 >> stretch;
        for (int i = 0; i < 4096; ++i) wave.push_back(i % cycle < cycle / 2 ? 100 : -100);
    }
    song.instruments.push_back(s3mwriter::Instrument::pcm8(wave).with_loop(0x800, 0x2000));
    const uint8_t offset = command('O');
    p.at(0, 0) = {note(4, 0), 1, 64, offset, 0x28};
    p.at(0, 1) = {note(4, 0), 1, 64, offset, 0x10};
    p.at(4, 0) = {note(4, 0), 1, 64, offset, 0x40};
    p.at(4, 1) = {note(4, 0), 1, 64, offset, 0x10};
    put(song, 0, 8, 0, 'C', 0x00);
    Player player = load(s3mwriter::write_s3m(song));
    ASSERT_NE(player, nullptr);
    const std::vector<int16_t> out = render(player.get(), 44100 * 3);
    ASSERT_EQ(out.size() / 2, static_cast<size_t>(9 * 6 * tick_frames(125)));
    for (size_t f = 0; f < out.size() / 2; ++f) ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
}

// Rule left, plain equivalent right: O00 and G00 read their own memories, not the one D04 fed:
// the note starts at the sample's start and no slide runs (as ScreamTracker 3 plays it).
TEST(S3mMemory, OffsetAndTonePortamentoKeepTheirOwn) {
    for (const char letter : {'O', 'G'}) {
        SCOPED_TRACE(letter);
        s3mwriter::Song song;
        song.use_channels(2);
        song.orders = {0};
        s3mwriter::Pattern& p = song.add_pattern();
        // A saw of 100 frames: an offset of 256, 512 or 1024 frames would be heard.
        std::vector<int16_t> wave;
        for (int i = 0; i < 8000; ++i) wave.push_back(static_cast<int16_t>(i % 100 * 2 - 100));
        song.instruments.push_back(s3mwriter::Instrument::pcm8(wave).with_loop(0, 8000));
        for (const int track : {0, 1}) {
            p.at(0, track) = {note(4, 0), 1, 64, 0, 0};
            put(song, 0, 1, track, 'D', 0x04);
        }
        if (letter == 'O') {
            p.at(2, 0) = {note(4, 0), 1, 64, command('O'), 0};
            p.at(2, 1) = {note(4, 0), 1, 64, 0, 0};
        } else {
            p.at(2, 0) = {note(5, 0), 0, s3mwriter::no_volume, command('G'), 0};
            for (int row = 3; row < 6; ++row) put(song, 0, row, 0, 'G', 0x00);
        }
        put(song, 0, 6, 0, 'C', 0x00);
        Player player = load(s3mwriter::write_s3m(song));
        ASSERT_NE(player, nullptr);
        const std::vector<int16_t> out = render(player.get(), 44100 * 3);
        ASSERT_EQ(out.size() / 2, static_cast<size_t>(7 * 6 * tick_frames(125)));
        for (size_t f = 0; f < out.size() / 2; ++f) ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
    }
}

TEST(S3mOrders, SkipMarkersEndMarkerAndJumpsIntoTheStoredList) {
    const int64_t row = 6 * tick_frames(125);
    struct Case {
        const char* name;
        std::vector<uint8_t> orders;
        // Positions count the markers too: in {0, 254, 1, 2}, position 3 is pattern 2.
        int jump_from_first;  // a B on pattern 0's first row to this stored position, or -1
        int64_t frames;
    };
    // Were the markers dropped without translating jumps, position 3 of {0, 254, 1, 2} would lie
    // past the end of a three-entry list. As it is, the jump plays one row and then the 64 of
    // pattern 2. A jump to position 1 meets the marker and goes on with patterns 1 and 2, one row
    // plus 128.
    const Case cases[] = {
        {"skip markers are passed over", {0, 254, 1, 254, 2}, -1, 3 * 64 * row},
        {"the end marker ends the list", {0, 1, 255, 2}, -1, 2 * 64 * row},
        {"a jump names a stored position", {0, 254, 1, 2}, 3, (1 + 64) * row},
        {"a jump to a skip marker plays what follows it", {0, 254, 1, 2}, 1, (1 + 128) * row},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = plain_song(3);
        // Replaces the 0, 1, 2 that plain_song filled in; the three patterns stay, whether or not
        // the list reaches them.
        song.orders = c.orders;
        if (c.jump_from_first >= 0)
            put(song, 0, 0, 0, 'B', static_cast<uint8_t>(c.jump_from_first));
        Player p = load(s3mwriter::write_s3m(song));
        ASSERT_NE(p, nullptr);
        yolka_song_info info;
        yolka_get_song_info(p.get(), &info);
        EXPECT_EQ(info.pass_ms, c.frames * 1000 / 44100);
    }
}

// The loader's view of a song of the writer.
struct Loaded {
    std::vector<uint8_t> bytes;
    // Allocated with song_alloc and given back by the destructor with song_release, also when the
    // load was refused.
    Module* song = static_cast<Module*>(yolka::song_alloc(sizeof(Module)));
    yolka::SongText text{};
    yolka::LoadOutcome outcome;
    explicit Loaded(const s3mwriter::Song& s) : Loaded(s3mwriter::write_s3m(s)) {}
    // Both constructors end up here. The buffer is moved into the member first, because the memory
    // file points into it; the file and the stream are needed only while the loader runs.
    explicit Loaded(std::vector<uint8_t> b) : bytes(std::move(b)) {
        yolka::MemoryFile file{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
        yolka::FileStream stream = yolka::memory_stream(file);
        outcome = yolka::s3m_load(*song, &stream, &text);
    }
    ~Loaded() { yolka::song_release(song); }
    // The first sample of an instrument, without checks: use it only after a load that succeeded
    // and for an instrument that has a sample.
    const Sample& sample(int i) const { return *song->instruments[i].samples[0]; }
};

// The song holds 16-bit data whatever the file had. 8-bit values are scaled by 256, so 127 becomes
// 32512 and -128 becomes -32768. The same three raw bytes are tried under both sign settings: 0x80
// is silence when unsigned and -32768 when signed. In the stereo case the left half is {100, -100}
// and the right {50, 50}; their averages 75 and -25, times 256, give 19200 and -6400.
TEST(S3mLoader, SampleWidthsSignsAndStereo) {
    struct Case {
        const char* name;
        uint8_t bits;
        // 1 means signed sample data and 2 unsigned. It belongs to the whole song, not to one
        // instrument.
        uint16_t ffi;
        bool stereo;
        std::vector<int16_t> frames;
        // When given, these bytes go into the file in place of the encoded frames, so the test
        // does not depend on the writer's own sign conversion.
        std::optional<std::vector<uint8_t>> raw;
        std::vector<int16_t> data;
    };
    const Case cases[] = {
        {"8-bit signed", 8, 1, false, {-128, 0, 127}, {}, {-32768, 0, 32512}},
        {"8-bit unsigned", 8, 2, false, {-128, 0, 127}, {}, {-32768, 0, 32512}},
        {"unsigned bytes",
         8,
         2,
         false,
         {0, 0, 0},
         std::vector<uint8_t>{0x00, 0x80, 0xFF},
         {-32768, 0, 32512}},
        {"the same bytes signed",
         8,
         1,
         false,
         {0, 0, 0},
         std::vector<uint8_t>{0x00, 0x80, 0xFF},
         {0, -32768, -256}},
        {"16-bit signed", 16, 1, false, {-32768, 5, 32767}, {}, {-32768, 5, 32767}},
        {"16-bit unsigned", 16, 2, false, {-32768, 5, 32767}, {}, {-32768, 5, 32767}},
        {"8-bit stereo: both halves in one", 8, 2, true, {100, -100, 50, 50}, {}, {19200, -6400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = plain_song();
        song.ffi = c.ffi;
        s3mwriter::Instrument& ins = song.instruments[0];
        // The assignment replaces the whole instrument, including plain_song's loop, so the stereo
        // flag and the raw bytes must be set after it.
        ins = c.bits == 16 ? s3mwriter::Instrument::pcm16(c.frames)
                           : s3mwriter::Instrument::pcm8(c.frames);
        ins.stereo = c.stereo;
        ins.raw_data = c.raw;
        Loaded l(song);
        ASSERT_EQ(l.outcome, yolka::LoadOutcome::ok);
        const Sample& s = l.sample(0);
        // Has to stop the test on a mismatch, as the next line reads that many values through the
        // pointer. For stereo this is the length of one half.
        ASSERT_EQ(s.length, c.data.size());
        EXPECT_EQ(std::vector<int16_t>(s.data, s.data + s.length), c.data);
    }
}

// A packing byte other than ModPlug's ADPCM (4) stores plain data: the sample reads as if it
// were 0 (as the other players read it).
TEST(S3mLoader, PackingBytesButAdpcmReadAsPlainData) {
    const std::vector<int16_t> frames = {-128, -3, 0, 5, 127, 64};
    for (const uint8_t pack : {0, 1, 2, 255}) {
        SCOPED_TRACE(int(pack));
        s3mwriter::Song song = plain_song();
        song.instruments[0] = s3mwriter::Instrument::pcm8(frames);
        song.instruments[0].pack = pack;
        Loaded l(song);
        ASSERT_EQ(l.outcome, yolka::LoadOutcome::ok);
        const Sample& s = l.sample(0);
        ASSERT_EQ(s.length, frames.size());
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(s.data[i], frames[i] * 256) << i;
    }
}

// ModPlug's ADPCM (packing byte 4): 16 signed deltas, then a nibble a frame, the low one first,
// each adding its delta to a running byte, signed in a song of unsigned samples too; only the
// nibbles the file holds; a 16-bit one is not played.
// 0, 1, 3, 7, ... 127, then -1, -3, -7, ... -127, -128.
const std::vector<uint8_t> adpcm_deltas = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F,
                                           0xFF, 0xFD, 0xF9, 0xF1, 0xE1, 0xC1, 0x81, 0x80};

TEST(S3mLoader, AdpcmSamplesDecodeTheirNibbles) {
    struct Case {
        const char* name;
        uint32_t length;
        std::vector<uint8_t> nibbles;
        uint8_t flags;
        std::vector<int16_t> data;  // 8-bit values
    };
    const Case cases[] = {
        {"low nibble first", 4, {0x44, 0xB4}, 0, {15, 30, 45, 30}},
        {"an odd length reads half a byte", 3, {0x44, 0xB4}, 0, {15, 30, 45}},
        {"the running byte wraps", 2, {0x17}, 0, {127, -128}},
        {"only the nibbles the file holds", 9, {0x44, 0x44}, 0, {15, 30, 45, 60}},
        {"16-bit is not played", 4, {0x44, 0xB4}, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = plain_song();
        s3mwriter::Instrument& ins = song.instruments[0];
        ins = s3mwriter::Instrument::pcm8(std::vector<int16_t>(c.length, 0));
        ins.pack = 4;
        ins.flags = c.flags;
        std::vector<uint8_t> raw = adpcm_deltas;
        raw.insert(raw.end(), c.nibbles.begin(), c.nibbles.end());
        ins.raw_data = raw;
        Loaded l(song);
        ASSERT_EQ(l.outcome, yolka::LoadOutcome::ok);
        const Sample& s = l.sample(0);
        if (c.data.empty()) {
            EXPECT_EQ(s.data, nullptr);
            continue;
        }
        ASSERT_EQ(s.length, c.data.size());
        for (size_t i = 0; i < c.data.size(); ++i) EXPECT_EQ(s.data[i], c.data[i] * 256) << i;
    }
}

// Rule left, plain equivalent right: an ADPCM sample plays as the plain sample of the frames it
// decodes to, sample for sample (as openmpt123 plays it).
TEST(S3mLoader, AdpcmSamplePlaysAsItsPlainTwin) {
    constexpr uint32_t length = 2000;
    std::vector<uint8_t> raw = adpcm_deltas;
    std::vector<int16_t> plain;
    int8_t sum = 0;
    for (uint32_t k = 0; k < length; k += 2) {
        // Eight steps up by 15, eight down: a triangle.
        const uint8_t nibble = (k / 8) % 2 == 0 ? 4 : 11;
        raw.push_back(static_cast<uint8_t>(nibble | nibble << 4));
        for (int half = 0; half < 2; ++half) {
            sum = static_cast<int8_t>(sum + static_cast<int8_t>(adpcm_deltas[nibble]));
            plain.push_back(sum);
        }
    }
    s3mwriter::Song song = plain_song();
    song.use_channels(2);
    song.instruments[0] = s3mwriter::Instrument::pcm8(std::vector<int16_t>(length, 0));
    song.instruments[0].with_loop(0, length);
    song.instruments[0].pack = 4;
    song.instruments[0].raw_data = raw;
    song.instruments.push_back(s3mwriter::Instrument::pcm8(plain).with_loop(0, length));
    song.patterns[0].at(0, 0) = {note(4, 0), 1, 48, 0, 0};
    song.patterns[0].at(0, 1) = {note(4, 0), 2, 48, 0, 0};
    put(song, 0, 8, 0, 'C', 0x00);
    Player p = load(s3mwriter::write_s3m(song));
    ASSERT_NE(p, nullptr);
    const std::vector<int16_t> out = render(p.get(), 44100 * 2);
    ASSERT_EQ(out.size() / 2, static_cast<size_t>(9 * 6 * tick_frames(125)));
    int16_t loudest = 0;
    for (size_t f = 0; f < out.size() / 2; ++f) {
        ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
        loudest = std::max(loudest, out[2 * f]);
    }
    EXPECT_GT(loudest, 1000);
}

TEST(S3mLoader, LoopsRatesAndVolumes) {
    struct Case {
        const char* name;
        bool loop;
        uint32_t start, end;
        uint32_t c2spd;
        uint8_t volume;
        uint8_t mode;
        uint32_t loop_start, loop_length, rate;
        uint8_t kept_volume;
    };
    const Case cases[] = {
        {"a loop", true, 10, 50, 16000, 40, 2, 10, 40, 16000, 40},
        {"a loop past the end ends there", true, 10, 500, 8363, 64, 2, 10, 90, 8363, 64},
        {"a loop that ends before it starts is none", true, 60, 50, 8363, 64, 1, 0, 100, 8363, 64},
        {"no loop flag", false, 10, 50, 8363, 64, 1, 0, 100, 8363, 64},
        {"a rate of 0 plays at 8363 Hz", false, 0, 0, 0, 64, 1, 0, 100, 8363, 64},
        // Rates below 1024 Hz play at 1024 (openmpt123; xmp plays them as stored).
        {"a rate of 1 plays at 1024 Hz", false, 0, 0, 1, 64, 1, 0, 100, 1024, 64},
        {"a rate of 1023 plays at 1024 Hz", false, 0, 0, 1023, 64, 1, 0, 100, 1024, 64},
        {"a rate of 1025 stays", false, 0, 0, 1025, 64, 1, 0, 100, 1025, 64},
        {"a volume past 64 plays at 64", false, 0, 0, 8363, 99, 1, 0, 100, 8363, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s3mwriter::Song song = plain_song();
        s3mwriter::Instrument& ins = song.instruments[0];
        ins = s3mwriter::Instrument::pcm8(std::vector<int16_t>(100, 7));
        ins.loop = c.loop;
        ins.loop_start = c.start;
        ins.loop_end = c.end;
        ins.c2spd = c.c2spd;
        ins.volume = c.volume;
        Loaded l(song);
        const Sample& s = l.sample(0);
        EXPECT_EQ(s.loop_mode, c.mode);
        EXPECT_EQ(s.loop_start, c.loop_start);
        EXPECT_EQ(s.loop_length, c.loop_length);
        EXPECT_EQ(s.base_rate, c.rate);
        EXPECT_EQ(s.volume, c.kept_volume);
    }
}

TEST(S3mLoader, ChannelSettingsPansAndTexts) {
    s3mwriter::Song song = plain_song();
    // 255 marks a channel as unused. Index 3 keeps it, yet the song gets 5 channels, because the
    // count runs up to the last one in use.
    song.channels.fill(255);
    song.channels[0] = 0;     // L1
    song.channels[1] = 8;     // R1
    song.channels[2] = 0x81;  // L2, disabled
    song.channels[4] = 16;    // AdLib
    std::array<uint8_t, 32> pans{};
    pans[1] = 0x20 | 5;  // R1 at 5 by the table
    pans[0] = 0x07;      // bit 5 clear: the default stays
    song.pans = pans;
    // Row 1 has a note on the disabled channel and one on an enabled channel, so the check can
    // tell dropped cells from a row that was not read.
    song.patterns[0].at(1, 2) = {note(5, 0), 1, 10, 0, 0};
    song.patterns[0].at(1, 1) = {note(5, 0), 1, 10, command('D'), 0x04};
    // The top digit names the tracker and the other three its version: 3 and 2.13 here, 1 and 3.20
    // further down.
    song.cwt = 0x3213;
    song.title = "A title of twenty-eight ch.";
    {
        Loaded l(song);
        ASSERT_EQ(l.outcome, yolka::LoadOutcome::ok);
        EXPECT_EQ(l.song->channel_count, 5);
        EXPECT_EQ(l.song->track_pans[0], yolka::s3m_pan(3));
        EXPECT_EQ(l.song->track_pans[1], yolka::s3m_pan(5));
        // Cells are stored row after row with one for each channel, so row 1 begins at cell 5.
        const NoteCell* row = l.song->patterns[0].cells + 5;
        // Stored notes count from 1, which leaves 0 for a cell without a note: C-5 is 61.
        EXPECT_EQ(row[1].note, 5 * 12 + 1);
        EXPECT_EQ(row[1].volume, yolka::s3m_volume_base + 10);
        // Effects are kept by the letter's place in the alphabet, so D is 4.
        EXPECT_EQ(row[1].effect, 4);
        EXPECT_EQ(row[2].note, 0) << "a disabled channel's cells are dropped";
        EXPECT_STREQ(l.text.tracker, "Impulse Tracker 2.13");
    }
    // The pan table still asks for 5 on channel 1, so the check below also shows that mono wins
    // over the table.
    song.master_volume = 0x30;  // mono: every track in the middle
    song.cwt = 0x1320;
    Loaded mono(song);
    EXPECT_EQ(mono.song->track_pans[1], 128);
    EXPECT_STREQ(mono.text.tracker, "ScreamTracker 3.20");
}

TEST(S3mAdlib, LoadsPlaysSilentlyAndSaysSo) {
    s3mwriter::Song song = plain_song();
    song.channels.fill(255);
    song.channels[0] = 16;  // an AdLib melody channel
    song.channels[1] = 0;
    s3mwriter::Instrument adlib;
    adlib.type = s3mwriter::InstrumentType::adlib_melody;
    adlib.name = "organ";
    adlib.adlib = {0x21, 0x31, 0x4F, 0x00, 0xF2, 0xF2, 0x52, 0x53, 0, 0, 0x0E, 0};
    // The AdLib instrument is the only one, hence "1 of 1" in the warning, and no sample is left
    // that could make a sound.
    song.instruments = {adlib};
    song.patterns[0].at(0, 0) = {note(4, 0), 1, 64, 0, 0};
    // The same instrument on a sample channel, which has to stay silent too.
    song.patterns[0].at(5, 1) = {note(4, 0), 1, 64, 0, 0};
    Player p = load(s3mwriter::write_s3m(song));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(yolka_song_format(p.get()), "S3M");
    EXPECT_STREQ(yolka_song_warning(p.get()),
                 "AdLib instruments are not played: 1 of 1 stay silent.");
    EXPECT_STREQ(yolka_instrument_name(p.get(), 0), "organ");
    // Silence must not shorten the song: 64 rows of 6 ticks come to 338688 frames, 7.68 s, well
    // within the 20 s asked for.
    const std::vector<int16_t> all = render(p.get(), 44100 * 20);
    EXPECT_EQ(all.size() / 2, 64u * 6 * static_cast<size_t>(tick_frames(125)));
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](int16_t v) { return v == 0; }));

    Player pcm = load(s3mwriter::write_s3m(plain_song()));
    EXPECT_STREQ(yolka_song_warning(pcm.get()), "");
}

// A damaged file may end in one of two ways: refused with the format error, or loaded and then
// able to render and seek. The base song has several channels, a retrigger, a pattern loop and
// samples of both widths, so that the damage meets different parts of the loader and the player.
TEST(S3mDamaged, RefusedOrPlayedSafely) {
    s3mwriter::Song base = plain_song(2);
    base.use_channels(4);
    put(base, 0, 5, 1, 'Q', 0x31);
    put(base, 1, 2, 2, 'S', 0xB2);
    base.instruments.push_back(s3mwriter::Instrument::pcm16(std::vector<int16_t>(300, 1000)));
    // The writer reports where it put each part, so cuts and patches follow the file if its layout
    // moves.
    s3mwriter::Layout at;
    const std::vector<uint8_t> good = s3mwriter::write_s3m(base, &at);
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the good file, so damage does not add up. The checked
    // access throws if an offset falls outside the file, instead of writing elsewhere.
    const auto patched = [&](const char* name, size_t offset, std::vector<uint8_t> values) {
        std::vector<uint8_t> b = good;
        for (size_t i = 0; i < values.size(); ++i) b.at(offset + i) = values[i];
        cases.push_back({name, b});
    };
    // The cuts go through the file in order: inside the signature, after the fixed header, in the
    // middle of a pointer, before the first instrument, inside a pattern, inside sample data, and
    // one byte short of the end.
    for (size_t cut : {size_t{0x2F}, size_t{0x60}, at.instrument_pointers + 1, at.instruments[0],
                       at.patterns[0] + 10, at.sample_data[0] + 7, at.end - 1}) {
        cases.push_back(
            {"cut at " + std::to_string(cut),
             std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
    }
    patched("65535 orders", 0x20, {0xFF, 0xFF});
    patched("65535 instruments", 0x22, {0xFF, 0xFF});
    patched("65535 patterns", 0x24, {0xFF, 0xFF});
    patched("instrument past the end", at.instrument_pointers, {0xFF, 0xFF});
    patched("pattern past the end", at.pattern_pointers, {0xFF, 0xFF});
    patched("sample data past the end", at.instruments[0] + 0x0D, {0xFF, 0xFF, 0xFF});
    patched("length 4 GB", at.instruments[0] + 0x10, {0xFF, 0xFF, 0xFF, 0xFF});
    patched("loop 4 GB", at.instruments[0] + 0x14,
            {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF});
    patched("packed sample", at.instruments[0] + 0x1E, {1});
    patched("packed length 0", at.patterns[0], {0, 0});
    patched("packed length past the end", at.patterns[0], {0xFF, 0xFF});
    patched("orders name pattern 200", at.orders, {200, 201});
    patched("speed 0, tempo 0, volume 255", 0x30, {255, 0, 0});
    // Starts after the two bytes of packed length, which stay valid, so the damage reaches the
    // code that unpacks the cells.
    patched("pattern bytes all 0xFF", at.patterns[0] + 2, std::vector<uint8_t>(64, 0xFF));
    patched("notes past octave 9", at.patterns[0] + 3, {0xFE, 0xFF});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a value that neither outcome expects, so a load that leaves the status unset
        // fails the test.
        yolka_status status = YOLKA_ERROR_ARGUMENT;
        const yolka_options options{44100, 0};
        Player p(yolka_load_memory(c.bytes.data(), c.bytes.size(), &options, &status));
        if (p == nullptr) {
            EXPECT_EQ(status, YOLKA_ERROR_FORMAT);
            continue;
        }
        EXPECT_EQ(status, YOLKA_OK);
        yolka_song_info info;
        yolka_get_song_info(p.get(), &info);
        EXPECT_LE(info.channels, 32);
        // A minute of it, then a seek into the middle.
        render(p.get(), 44100 * 60, 4410);
        EXPECT_EQ(yolka_seek_ms(p.get(), info.pass_ms / 2), YOLKA_OK);
        render(p.get(), 44100, 4410);
    }
    // Too short to hold the signature: not an S3M song at all.
    EXPECT_EQ(load(std::vector<uint8_t>(good.begin(), good.begin() + 0x2F)), nullptr);
}

// Songs from Debian's gl-117-data and pachi-data (tests/data/README.md). Their durations are
// what openmpt123 --info --subsong 0 gives for them (libopenmpt 0.6 of Debian 12): the first
// song of the order list, up to its end marker or its return to a played row. xmp --load-only -v
// gives the same to the second (0:26, 0:57, 0:47); openmpt123 without --subsong adds the second
// song that stage1 keeps after its end marker (0:51.759).
struct RealSong {
    const char* file;
    int64_t openmpt_ms;
};
const RealSong real_songs[] = {
    {"loser.s3m", 25600},
    {"electro.s3m", 56533},
    {"stage1.s3m", 46639},
};

TEST(S3mRealSongs, LoadWithTheirDurations) {
    for (const RealSong& s : real_songs) {
        SCOPED_TRACE(s.file);
        Player p = load(song_bytes::read_file(library_songs::corpus(s.file)));
        ASSERT_NE(p, nullptr);
        yolka_song_info info;
        yolka_get_song_info(p.get(), &info);
        EXPECT_STREQ(yolka_song_format(p.get()), "S3M");
        // Within a thousandth: the engine's ticks are whole frames (at 100 BPM, 1102 of the
        // 1102.5 a tick lasts at 44100 Hz), so a song falls short by up to half a frame a tick.
        EXPECT_NEAR(static_cast<double>(info.pass_ms), static_cast<double>(s.openmpt_ms),
                    static_cast<double>(s.openmpt_ms) / 1000.0);
        // Printed whether or not the check passes, so the log shows how close each song comes.
        std::printf("%-12s %8lld ms (openmpt123 %lld ms) %s\n", s.file,
                    static_cast<long long>(info.pass_ms), static_cast<long long>(s.openmpt_ms),
                    info.tracker);
    }
}

// Real songs carry state across many rows, which a seek has to rebuild before its output can match
// that of a render from the start.
TEST(S3mRealSongs, SeeksLandOnTheFrameOfAStraightRender) {
    for (const RealSong& s : real_songs) {
        library_songs::expect_exact_seeks(s.file,
                                          song_bytes::read_file(library_songs::corpus(s.file)), 0);
    }
}

}  // namespace
