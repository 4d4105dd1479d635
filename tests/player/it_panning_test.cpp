// Impulse Tracker's stereo image and tracks: the linear panning law with an exact centre,
// surround, the header's separation byte, background notes under mute, 64 tracks, through the
// library on songs of ours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "songwriter/it.h"
#include "yolka/yolka.h"

namespace {

using itwriter::Cell;
using itwriter::Instrument;
using itwriter::Sample;
using itwriter::Song;

constexpr int rate = 44100;

struct Pcm {
    std::vector<int16_t> frames;  // left, right, ...
    size_t size() const { return frames.size() / 2; }
    int16_t left(size_t i) const { return frames[2 * i]; }
    int16_t right(size_t i) const { return frames[2 * i + 1]; }
};

Pcm render(const Song& song, size_t frames, const std::vector<int>& muted = {}) {
    const std::vector<uint8_t> bytes = itwriter::write_it(song);
    yolka_options options = {rate, 0};
    yolka_status status = YOLKA_OK;
    yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), &options, &status);
    Pcm out;
    if (p == nullptr) return out;
    for (const int c : muted) yolka_set_channel_mute(p, c, 1);
    out.frames.assign(frames * 2, 0);
    out.frames.resize(yolka_render_s16(p, out.frames.data(), frames) * 2);
    yolka_free(p);
    return out;
}

double side_rms(const Pcm& pcm, int side, size_t from, size_t to) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i < pcm.size(); ++i, ++n) {
        const double x = pcm.frames[2 * i + side];
        sum += x * x;
    }
    return std::sqrt(sum / static_cast<double>(n == 0 ? 1 : n));
}

// A looped square on one track, notes of falling volume every other row.
Song one_track(uint8_t channel_pan) {
    Song song;
    song.channels = 1;
    song.orders = {0};
    auto& p = song.add_pattern(16);
    Sample s = Sample::square("square", 32, 64, 64);
    s.loop = true;
    s.loop_start = 0;
    s.loop_end = s.frames();
    song.samples.push_back(s);
    song.channel_pan[0] = channel_pan;
    for (int r = 0; r < 16; r += 2) {
        p.at(r, 0) = {itwriter::note("C-5"), 1, static_cast<int16_t>(64 - r * 3)};
    }
    return song;
}

constexpr size_t whole = 16 * 6 * 882;  // 16 rows at speed 6, tempo 125

// The middle is mono to the sample at every volume (both peers); elsewhere each side has its
// share of 0..64: pan 16 puts a quarter on the right, three quarters on the left.
TEST(ItPanning, CentreIsExactAndTheLawIsLinear) {
    const Pcm centre = render(one_track(32), whole);
    ASSERT_EQ(centre.size(), whole);
    size_t differ = 0;
    for (size_t i = 0; i < centre.size(); ++i) differ += centre.left(i) != centre.right(i);
    EXPECT_EQ(differ, 0u);
    const double mid = side_rms(centre, 0, 0, whole);
    EXPECT_GT(mid, 1000.0);

    for (const int pan : {0, 16, 48, 64}) {
        const Pcm pcm = render(one_track(static_cast<uint8_t>(pan)), whole);
        const double l = side_rms(pcm, 0, 0, whole);
        const double r = side_rms(pcm, 1, 0, whole);
        // Each side against the centre's: 2 * (64 - pan) / 64 and 2 * pan / 64 of it, within the
        // rounding of whole-number gains (about 1 in 50 at this volume).
        EXPECT_NEAR(l / mid, (64 - pan) / 32.0, 0.03) << "pan " << pan;
        EXPECT_NEAR(r / mid, pan / 32.0, 0.03) << "pan " << pan;
    }
}

// Surround: a pure side signal, the right side the left phase-inverted, as loud on each side as
// the centre. Set by the header (100) or S91; S90 ends it, and so does an instrument's panning.
// Pan envelopes, panbrello and pan swing leave it where it is.
TEST(ItPanning, Surround) {
    enum Expect { side, mono };
    struct Case {
        const char* name;
        uint8_t channel_pan;
        Cell row4;  // the change, if any, from row 4 on (notes on every even row)
        bool instrument_pan = false;
        bool pan_envelope = false;
        Expect first, later;
    };
    const Cell none{};
    const Cell s91{itwriter::no_note, 0, itwriter::no_volume, 'S', 0x91};
    const Cell s90{itwriter::no_note, 0, itwriter::no_volume, 'S', 0x90};
    const Cell panbrello{itwriter::no_note, 0, itwriter::no_volume, 'Y', 0x4F};
    const Case cases[] = {
        {"header 100", 100, none, false, false, side, side},
        {"S91", 32, s91, false, false, mono, side},
        {"S90", 100, s90, false, false, side, mono},
        {"panbrello", 100, panbrello, false, false, side, side},
        {"pan envelope", 100, none, false, true, side, side},
        {"instrument pan", 100, none, true, false, mono, mono},
    };
    for (const Case& c : cases) {
        Song song = one_track(c.channel_pan);
        song.flags |= 0x04;
        Instrument ins = Instrument::of_sample("i", 1);
        if (c.instrument_pan) ins.default_pan = 32;  // bit 7 clear: used
        if (c.pan_envelope) {
            ins.panning.flags = 0x01;
            ins.panning.nodes = {{-32, 0}, {32, 40}};
        }
        ins.random_pan = c.pan_envelope ? 40 : 0;
        song.instruments.push_back(ins);
        for (int r = 4; r < 16; ++r) {
            Cell& cell = song.patterns[0].at(r, 0);
            if (c.row4.effect != 0) {
                cell.effect = c.row4.effect;
                cell.param = c.row4.param;
            }
        }
        const Pcm pcm = render(song, whole);
        ASSERT_EQ(pcm.size(), whole) << c.name;
        // Rows 0..3 and rows 5..15 (the ramps of row 4 left out); 6 ticks of 882 frames a row.
        const size_t row = 6 * 882;
        const std::pair<size_t, size_t> spans[] = {{0, 4 * row}, {5 * row, 16 * row}};
        const Expect expects[] = {c.first, c.later};
        for (int k = 0; k < 2; ++k) {
            size_t sounding = 0, antiphase = 0, equal = 0;
            for (size_t i = spans[k].first; i < spans[k].second; ++i) {
                if (pcm.left(i) == 0) continue;
                ++sounding;
                antiphase += pcm.left(i) == -pcm.right(i);
                equal += pcm.left(i) == pcm.right(i);
            }
            ASSERT_GT(sounding, spans[k].second - spans[k].first - 500) << c.name;
            if (expects[k] == side) {
                EXPECT_EQ(antiphase, sounding) << c.name << " part " << k;
            } else {
                EXPECT_EQ(equal, sounding) << c.name << " part " << k;
            }
        }
    }
}

// Both peers ignore the header's separation byte: a hard-left track stays hard left.
TEST(ItPanning, SeparationByteIsNotHeard) {
    Song narrow = one_track(0);
    narrow.separation = 32;
    const Pcm a = render(narrow, whole);
    const Pcm b = render(one_track(0), whole);
    ASSERT_EQ(a.size(), whole);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(side_rms(a, 1, 0, whole), 0.0);
}

// New-note actions send track 0's notes on into the background, where they sound on after a
// last note of volume 0; track 1 plays nothing. A background note belongs to the track that
// played it: muting track 0 silences them all, from the very first frame when the mute comes
// before any rendering; muting track 1 changes nothing; the levels put them on track 0.
TEST(ItPanning, BackgroundNotesAreTheirTracks) {
    Song song = one_track(32);
    song.channels = 2;
    song.patterns.clear();
    auto& p = song.add_pattern(16);
    song.flags |= 0x04;
    Instrument ins = Instrument::of_sample("i", 1);
    ins.nna = 1;  // continue
    song.instruments.push_back(ins);
    const char* notes[] = {"C-5", "E-5", "G-5", "C-6"};
    for (int r = 0; r < 4; ++r) p.at(r, 0) = {itwriter::note(notes[r]), 1, 48};
    p.at(4, 0) = {itwriter::note("C-4"), 1, 0};

    const Pcm plain = render(song, whole);
    ASSERT_EQ(plain.size(), whole);
    EXPECT_GT(side_rms(plain, 0, 6 * 882 * 6, whole), 1000.0);
    const Pcm other = render(song, whole, {1});
    EXPECT_EQ(other.frames, plain.frames);
    const Pcm muted = render(song, whole, {0});
    ASSERT_EQ(muted.size(), whole);
    size_t heard = 0;
    for (const int16_t x : muted.frames) heard += x != 0;
    EXPECT_EQ(heard, 0u);

    const std::vector<uint8_t> bytes = itwriter::write_it(song);
    yolka_options options = {rate, 0};
    yolka_status status = YOLKA_OK;
    yolka_player* player = yolka_load_memory(bytes.data(), bytes.size(), &options, &status);
    ASSERT_NE(player, nullptr);
    std::vector<int16_t> frames(6 * 6 * 882 * 2);
    ASSERT_EQ(yolka_render_s16(player, frames.data(), frames.size() / 2), frames.size() / 2);
    float levels[2] = {-1, -1};
    ASSERT_EQ(yolka_get_channel_levels(player, levels, 2), YOLKA_OK);
    EXPECT_GT(levels[0], 0.2f);  // four background notes, the track's own at volume 0
    EXPECT_EQ(levels[1], 0.0f);
    yolka_set_channel_mute(player, 0, 1);
    ASSERT_EQ(yolka_render_s16(player, frames.data(), frames.size() / 2), frames.size() / 2);
    ASSERT_EQ(yolka_get_channel_levels(player, levels, 2), YOLKA_OK);
    EXPECT_EQ(levels[0], 0.0f);
    yolka_free(player);
}

// Seeks are sample-exact while background notes pile up: a seek back from where every channel
// is taken to before most of them were plays on as the straight render does.
TEST(ItPanning, SeeksBackAcrossFillingBackgroundChannels) {
    Song song = one_track(32);
    song.flags |= 0x04;
    song.speed = 3;
    Instrument ins = Instrument::of_sample("i", 1);
    ins.nna = 1;  // continue: one more background note a row, 255 channels full after 15 s
    song.instruments.push_back(ins);
    song.patterns.clear();
    song.orders.clear();
    for (int o = 0; o < 4; ++o) {
        song.orders.push_back(static_cast<uint8_t>(o));
        auto& p = song.add_pattern(100);
        for (int r = 0; r < 100; ++r) {
            p.at(r, 0) = {static_cast<int16_t>(36 + (r * 7 + o) % 48), 1,
                          static_cast<int16_t>(8 + (r * 13) % 40)};
        }
    }
    const std::vector<uint8_t> bytes = itwriter::write_it(song);
    yolka_options options = {rate, 0};
    yolka_status status = YOLKA_OK;
    yolka_player* straight = yolka_load_memory(bytes.data(), bytes.size(), &options, &status);
    yolka_player* seeking = yolka_load_memory(bytes.data(), bytes.size(), &options, &status);
    ASSERT_NE(straight, nullptr);
    ASSERT_NE(seeking, nullptr);
    std::vector<int16_t> a(rate * 12 * 2);
    ASSERT_EQ(yolka_render_s16(straight, a.data(), rate * 12), static_cast<size_t>(rate * 12));
    std::vector<int16_t> b(rate * 2 * 2);
    ASSERT_EQ(yolka_seek_ms(seeking, 22000), YOLKA_OK);
    ASSERT_EQ(yolka_render_s16(seeking, b.data(), rate), static_cast<size_t>(rate));
    ASSERT_EQ(yolka_seek_ms(seeking, 10000), YOLKA_OK);
    ASSERT_EQ(yolka_render_s16(seeking, b.data(), rate * 2), static_cast<size_t>(rate * 2));
    const std::vector<int16_t> expected(a.begin() + rate * 10 * 2, a.end());
    EXPECT_TRUE(expected == b);
    EXPECT_GT(side_rms(Pcm{b}, 0, 0, rate * 2), 1000.0);
    yolka_free(straight);
    yolka_free(seeking);
}

// Pan swing (instrument RP) moves each note's pan by a uniform amount up to RP of 0..64: the
// standard deviation of the right side's share over 200 notes is RP / 64 / sqrt(3), as
// openmpt123 plays it (0.248 at RP 28, 0.084 at RP 10, 0.413 at RP 64; xmp spreads half as wide).
TEST(ItPanning, PanSwingSpread) {
    for (const auto& [rp, expected] : {std::pair{28, 0.248}, {10, 0.084}, {64, 0.413}}) {
        Song song = one_track(32);
        song.flags |= 0x04;
        song.speed = 3;
        song.orders = {0, 1};
        song.patterns.clear();
        Instrument ins = Instrument::of_sample("i", 1);
        ins.random_pan = static_cast<uint8_t>(rp);
        song.instruments.push_back(ins);
        for (int p = 0; p < 2; ++p) {
            auto& pattern = song.add_pattern(100);
            for (int r = 0; r < 100; ++r) pattern.at(r, 0) = {itwriter::note("C-5"), 1, 64};
        }
        const size_t row = 3 * 882;
        const Pcm pcm = render(song, 200 * row);
        ASSERT_EQ(pcm.size(), 200 * row);
        std::vector<double> shares;
        for (size_t k = 0; k < 200; ++k) {
            // The middle of the row, past the ramps.
            const double l = side_rms(pcm, 0, k * row + row / 3, k * row + row - 50);
            const double r = side_rms(pcm, 1, k * row + row / 3, k * row + row - 50);
            shares.push_back(r / (l + r));
        }
        double mean = 0;
        for (const double x : shares) mean += x / 200;
        double variance = 0;
        for (const double x : shares) variance += (x - mean) * (x - mean) / 200;
        EXPECT_NEAR(std::sqrt(variance), expected, 0.03) << "RP " << rp;
        EXPECT_NEAR(mean, 0.5, 0.06) << "RP " << rp;
    }
}

// Every one of 64 tracks is heard, each on its own row (speed 1: 882 frames a row), and each
// can be muted, the 64th too.
TEST(ItPanning, SixtyFourTracksAllPlay) {
    Song song = one_track(32);
    song.channels = 64;
    song.speed = 1;
    song.patterns.clear();
    auto& p = song.add_pattern(130);
    for (int track = 0; track < 64; ++track) {
        p.at(2 * track, track) = {itwriter::note("C-5"), 1, 64};
        p.at(2 * track + 1, track) = {itwriter::note_cut, 0};
    }
    constexpr size_t row = 882;
    for (const int muted : {-1, 40, 63}) {
        const Pcm pcm =
            render(song, 130 * row, muted < 0 ? std::vector<int>{} : std::vector{muted});
        ASSERT_EQ(pcm.size(), 130 * row);
        for (int track = 0; track < 64; ++track) {
            const size_t from = 2 * track * row;
            const double level = side_rms(pcm, 0, from + 100, from + row);
            if (track == muted) {
                EXPECT_EQ(level, 0.0) << "track " << track << " muted";
            } else {
                EXPECT_GT(level, 1000.0) << "track " << track << ", " << muted << " muted";
            }
        }
    }
}

}  // namespace
