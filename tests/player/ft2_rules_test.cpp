// FastTracker 2's rules for XM, as the library plays them by default: each rule in a small song
// whose track 0 plays the rule and track 1 a plain equivalent, heard one at a time (the other
// muted) and compared tick by tick; and the pan law, measured on one note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library_songs.h"
#include "songwriter/xm.h"
#include "yolka/yolka.h"

namespace {

using library_songs::load;
using library_songs::Player;
using library_songs::render;

constexpr int tick_frames = 882;  // 125 BPM at 44100 Hz

// A square wave of 64 frames, looped: its level is the same wherever a tick starts in it.
xmwriter::Sample square() {
    std::vector<int16_t> wave(64);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(i < 32 ? 8000 : -8000);
    return xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 0, 64);
}

// Two tracks at speed 6; instrument 1 has no envelope, instrument 2 none either but a fast
// fade-out, instrument 3 a held volume envelope with a sustain point, instrument 4 a sample of
// volume 32 panned to 0x40, instrument 5 an unlooped sample of 6000 frames, instrument 6 one
// that fades out over its 6000 frames (at C-6, by a ninth of its level every tick).
xmwriter::Song two_tracks(uint16_t rows) {
    xmwriter::Song song;
    song.channel_count = 2;
    song.speed = 6;
    song.bpm = 125;
    song.orders = {0};
    song.add_pattern(rows);
    song.add_instrument("plain").samples.push_back(square());
    auto& fading = song.add_instrument("fading");
    fading.samples.push_back(square());
    fading.fadeout = 0x800;
    auto& held = song.add_instrument("held");
    held.samples.push_back(square());
    held.fadeout = 0x800;
    held.volume_envelope.points = {{0, 64}, {10, 64}};
    held.volume_envelope.sustain = 0;
    held.volume_envelope.flags = 1 | 2;
    auto& quiet = song.add_instrument("quiet");
    quiet.samples.push_back(square());
    quiet.samples.back().volume = 32;
    quiet.samples.back().pan = 0x40;
    std::vector<int16_t> once(6000);
    for (size_t i = 0; i < once.size(); ++i)
        once[i] = static_cast<int16_t>(i % 64 < 32 ? 8000 : -8000);
    song.add_instrument("once").samples.push_back(xmwriter::Sample::from_frames16(once));
    std::vector<int16_t> falling(6000);
    for (size_t i = 0; i < falling.size(); ++i) {
        const int level = 12000 - static_cast<int>(i) * 2;
        falling[i] = static_cast<int16_t>(i % 16 < 8 ? level : -level);
    }
    song.add_instrument("falling").samples.push_back(xmwriter::Sample::from_frames16(falling));
    return song;
}

// The RMS level of the left output over each tick, with only `track` heard (-1: every track).
std::vector<double> tick_levels(const std::vector<uint8_t>& bytes, int track, int ticks) {
    Player p = load(bytes);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return {};
    if (track >= 0) yolka_set_channel_mute(p.get(), 1 - track, 1);
    const std::vector<int16_t> out = render(p.get(), static_cast<size_t>(ticks) * tick_frames);
    std::vector<double> levels;
    for (int t = 0; t < ticks && (t + 1) * tick_frames * 2 <= static_cast<int>(out.size()); ++t) {
        double sum = 0;
        for (int i = 0; i < tick_frames; ++i) {
            const double v = out[static_cast<size_t>((t * tick_frames + i) * 2)];
            sum += v * v;
        }
        levels.push_back(std::sqrt(sum / tick_frames));
    }
    return levels;
}

// Track 0 (the rule) and track 1 (its plain equivalent) sound alike on every tick, allowing for
// the volume ramps at the ticks where either changes.
void expect_tracks_agree(const std::string& name, const xmwriter::Song& song, int ticks) {
    const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    const std::vector<double> rule = tick_levels(bytes, 0, ticks);
    const std::vector<double> plain = tick_levels(bytes, 1, ticks);
    ASSERT_EQ(rule.size(), static_cast<size_t>(ticks)) << name;
    ASSERT_EQ(plain.size(), rule.size()) << name;
    double loudest = 0;
    for (const double v : plain) loudest = std::max(loudest, v);
    ASSERT_GT(loudest, 1000.0) << name << ": the plain track never sounds";
    for (int t = 0; t < ticks; ++t) {
        EXPECT_NEAR(rule[t], plain[t], 0.03 * loudest) << name << ", tick " << t;
    }
}

TEST(Ft2Rules, NoteOff) {
    struct Case {
        const char* name;
        uint8_t instrument;
        NoteCell off;    // track 0, row 4
        NoteCell plain;  // track 1, row 4
        bool revive;     // C40 on row 8 of both tracks
    };
    // Without a volume envelope a note-off sets the volume to 0 and nothing fades: the note
    // plays on unheard, and a volume command brings it back. The cell's own volume column acts
    // after the note-off; an instrument number with it resets the volume first.
    const Case cases[] = {
        {"note-off, then C40", 1, {255, 0, 0, 0, 0}, {0, 0, 0, 0x0C, 0}, true},
        {"note-off with a fade-out, then C40", 2, {255, 0, 0, 0, 0}, {0, 0, 0, 0x0C, 0}, true},
        {"note-off with volume 0x30", 1, {255, 0, 0x40, 0, 0}, {0, 0, 0, 0x0C, 0x30}, false},
        {"note-off with an instrument", 1, {255, 1, 0, 0, 0}, {0, 0, 0, 0x0C, 0}, false},
        // With a volume envelope, the instrument number beside the note-off restarts nothing.
        {"note-off with an instrument and an envelope",
         3,
         {255, 1, 0, 0, 0},
         {255, 0, 0, 0, 0},
         false},
        // Kxx lets go on the row's first tick, whatever xx; without a volume envelope that
        // leaves the note as loud as it was.
        {"K03 without a volume envelope", 1, {0, 0, 0, 20, 3}, {0, 0, 0, 0, 0}, false},
        {"K03 with a volume envelope", 3, {0, 0, 0, 20, 3}, {255, 0, 0, 0, 0}, false},
        {"K00 with a volume envelope", 3, {0, 0, 0, 20, 0}, {255, 0, 0, 0, 0}, false},
        {"note-off with a volume envelope", 3, {255, 0, 0, 0, 0}, {0, 0, 0, 20, 0}, false},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = two_tracks(12);
        auto& p = song.patterns[0];
        for (int track = 0; track < 2; ++track) p.at(0, track) = {49, c.instrument, 0, 0, 0};
        NoteCell off = c.off;
        if (off.instrument != 0) off.instrument = c.instrument;
        p.at(4, 0) = off;
        p.at(4, 1) = c.plain;
        if (c.revive) {
            for (int track = 0; track < 2; ++track) p.at(8, track) = {0, 0, 0, 0x0C, 0x40};
        }
        expect_tracks_agree(c.name, song, 12 * 6);
    }
}

TEST(Ft2Rules, RowCells) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, NoteCell>> rule;   // track 0: row, cell
        std::vector<std::pair<int, NoteCell>> plain;  // track 1
    };
    const Case cases[] = {
        // An instrument number alone takes the volume and panning of the sample that plays
        // (not the new instrument's), and the next note plays the new instrument's sample.
        {"instrument alone",
         {{0, {49, 1, 0, 0, 0}}, {2, {0, 4, 0, 0, 0}}, {4, {49, 0, 0, 0, 0}}},
         {{0, {49, 1, 0, 0, 0}}, {4, {49, 4, 0x50, 8, 0x80}}}},
        {"instrument alone after a quieter volume",
         {{0, {49, 1, 0x20, 0, 0}}, {2, {0, 1, 0, 0, 0}}},
         {{0, {49, 1, 0x20, 0, 0}}, {2, {0, 0, 0x50, 0, 0}}}},
        // Tone portamento on a track that never had an instrument plays the note outright.
        {"3xx with no sample yet",
         {{1, {49, 0, 0, 3, 0x10}}, {3, {53, 1, 0, 3, 0x10}}},
         {{3, {53, 1, 0, 0, 0}}}},
        // Tone portamento to a note whose sample has played out starts the sample again.
        {"3xx after the sample's end",
         {{0, {49, 5, 0, 0, 0}}, {7, {53, 0, 0, 3, 0x10}}},
         {{0, {49, 5, 0, 0, 0}}, {7, {49, 0, 0, 0, 0}}}},
        // A note-off under EDx lets go on the delay's tick and starts no note.
        {"note-off under ED3",
         {{0, {49, 1, 0, 0, 0}}, {2, {255, 0, 0, 14, 0xD3}}},
         {{0, {49, 1, 0, 0, 0}}, {2, {0, 0, 0, 14, 0xC3}}}},
        // 9xx past the end of an unlooped sample plays nothing, and 900 remembers it.
        {"9xx past the end",
         {{0, {49, 5, 0, 9, 0x01}}, {2, {49, 5, 0, 9, 0x30}}, {4, {49, 5, 0, 9, 0}}},
         {{0, {49, 5, 0, 9, 0x01}}, {2, {0, 0, 0, 0x0C, 0}}}},
        // EC0 cuts on the row's first tick.
        {"EC0",
         {{0, {49, 1, 0, 0, 0}}, {2, {0, 0, 0, 14, 0xC0}}},
         {{0, {49, 1, 0, 0, 0}}, {2, {0, 0, 0, 0x0C, 0}}}},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = two_tracks(8);
        for (const auto& [row, cell] : c.rule) song.patterns[0].at(row, 0) = cell;
        for (const auto& [row, cell] : c.plain) song.patterns[0].at(row, 1) = cell;
        expect_tracks_agree(c.name, song, 8 * 6);
    }
}

// On (1) and off (0) by tick, as heard; a tick that ramps between them is '-'.
std::string on_and_off(const std::vector<double>& levels) {
    double loudest = 0;
    for (const double v : levels) loudest = std::max(loudest, v);
    std::string out;
    for (const double v : levels) out += v > 0.9 * loudest ? '1' : v < 0.02 * loudest ? '0' : '-';
    return out;
}

// Txy: on for x + 1 ticks and off for y + 1, counted on the later ticks only; T00 goes on with
// the last Txy, its count running on across rows; the row's first tick keeps the phase it is in.
TEST(Ft2Rules, TremorCountsLaterTicksAcrossRows) {
    xmwriter::Song song = two_tracks(4);
    auto& p = song.patterns[0];
    p.at(0, 0) = {49, 1, 0, 29, 0x21};
    p.at(2, 0) = {0, 0, 0, 29, 0};
    const std::vector<double> levels = tick_levels(xmwriter::write_xm(song), 0, 4 * 6);
    EXPECT_EQ(on_and_off(levels),
              "1111-0"
              "111111"
              "-111-0"
              "111111");

    // An instrument number does not start the count again: on 2, off 4 across row 1's own.
    xmwriter::Song again = two_tracks(6);
    auto& q = again.patterns[0];
    q.at(0, 0) = {49, 1, 0, 29, 0x13};
    q.at(1, 0) = {0, 1, 0, 29, 0};
    q.at(4, 0) = {0, 0, 0, 29, 0};
    EXPECT_EQ(on_and_off(tick_levels(xmwriter::write_xm(again), 0, 5 * 6)),
              "111-00"
              "0011-0"
              "111111"
              "111111"
              "-0011-");
}

// A tremolo going on keeps its offset through the row's first tick; when it ends the volume is
// as before it (square wave at depth 8: 64, then 64 - 31 on the wave's lower half).
TEST(Ft2Rules, TremoloLeavesNoOffsetBehind) {
    xmwriter::Song song = two_tracks(6);
    auto& p = song.patterns[0];
    p.at(0, 0) = {49, 1, 0, 14, 0x72};
    p.at(1, 0) = {0, 0, 0, 7, 0x48};
    p.at(2, 0) = {0, 0, 0, 7, 0};
    p.at(3, 0) = {0, 0, 0, 7, 0};
    const std::vector<double> levels = tick_levels(xmwriter::write_xm(song), 0, 6 * 6);
    ASSERT_EQ(levels.size(), 36u);
    const double full = levels[3];
    ASSERT_GT(full, 1000.0);
    // Ticks 17..23 play the wave's lower half, the row's first tick 18 among them.
    for (int t = 17; t < 24; ++t) EXPECT_NEAR(levels[t] / full, 33.0 / 64, 0.02) << "tick " << t;
    for (int t = 25; t < 36; ++t) EXPECT_NEAR(levels[t] / full, 1.0, 0.01) << "tick " << t;
}

// The ramp tremolo's first half takes away and its second adds, its height rising in both
// (speed 4 and depth 8 from volume 64: 4 less each tick, then the full volume).
TEST(Ft2Rules, RampTremoloTakesAwayFirst) {
    xmwriter::Song song = two_tracks(5);
    auto& p = song.patterns[0];
    p.at(0, 0) = {49, 1, 0, 14, 0x71};
    p.at(1, 0) = {0, 0, 0, 7, 0x48};
    p.at(2, 0) = {0, 0, 0, 7, 0};
    p.at(3, 0) = {0, 0, 0, 7, 0};
    const std::vector<double> levels = tick_levels(xmwriter::write_xm(song), 0, 5 * 6);
    ASSERT_EQ(levels.size(), 30u);
    const double full = levels[3];
    ASSERT_GT(full, 1000.0);
    const std::pair<int, int> expected[] = {{9, 56},  {10, 52}, {11, 48}, {13, 44},
                                            {14, 40}, {15, 36}, {18, 64}, {23, 64}};
    for (const auto& [tick, volume] : expected) {
        EXPECT_NEAR(levels[tick] / full, volume / 64.0, 0.015) << "tick " << tick;
    }
}

// Zero crossings of the left output in each tick, with only `track` heard (-1: every track): a
// measure of pitch.
std::vector<int> tick_crossings(const std::vector<uint8_t>& bytes, int ticks, int track = -1) {
    Player p = load(bytes);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return {};
    if (track >= 0) yolka_set_channel_mute(p.get(), 1 - track, 1);
    const std::vector<int16_t> out = render(p.get(), static_cast<size_t>(ticks) * tick_frames);
    std::vector<int> crossings;
    for (int t = 0; t < ticks && (t + 1) * tick_frames * 2 <= static_cast<int>(out.size()); ++t) {
        int n = 0;
        for (int i = t * tick_frames + 1; i < (t + 1) * tick_frames; ++i) {
            n += (out[static_cast<size_t>(i * 2)] < 0) != (out[static_cast<size_t>(i * 2 - 2)] < 0);
        }
        crossings.push_back(n);
    }
    return crossings;
}

// Arpeggio steps x and y semitones above the note itself, not above where a slide has taken
// it; its step of no semitones plays the slid pitch. Row 2's steps sound as row 0's.
TEST(Ft2Rules, ArpeggioStepsFromTheNoteNotTheSlide) {
    for (const uint16_t flags : {1, 0}) {  // linear and Amiga frequencies
        xmwriter::Song song = two_tracks(4);
        song.flags = flags;
        auto& p = song.patterns[0];
        p.at(0, 0) = {73, 1, 0, 0, 0x47};
        p.at(1, 0) = {0, 0, 0, 1, flags != 0 ? uint8_t{0x10} : uint8_t{0x08}};
        p.at(2, 0) = {0, 0, 0, 0, 0x47};
        const std::vector<int> z = tick_crossings(xmwriter::write_xm(song), 3 * 6);
        ASSERT_EQ(z.size(), 18u);
        for (const int step : {1, 2, 4, 5}) {
            EXPECT_NEAR(z[12 + step], z[step], 1) << "flags " << flags << ", tick " << step;
        }
        // The slide has taken the note up a good way: the pitch of no semitones shows it.
        EXPECT_GT(z[15], z[3] + 2) << "flags " << flags;
    }
}

// Tone portamento: the volume column's Mx slides as 3xx does (no jump to its note), and the two
// share one memory (Mx sets it to x * 16).
TEST(Ft2Rules, ToneportamentoInTheVolumeColumn) {
    xmwriter::Song song = two_tracks(8);
    auto& p = song.patterns[0];
    const NoteCell rule[] = {
        {73, 1, 0, 0, 0}, {77, 0, 0, 3, 0x08}, {73, 0, 0xF1, 0, 0}, {77, 0, 0, 3, 0}};
    const NoteCell plain[] = {
        {73, 1, 0, 0, 0}, {77, 0, 0, 3, 0x08}, {73, 0, 0, 3, 0x10}, {77, 0, 0, 3, 0x10}};
    for (int i = 0; i < 4; ++i) {
        p.at(i * 2, 0) = rule[i];
        p.at(i * 2, 1) = plain[i];
    }
    const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    const std::vector<int> a = tick_crossings(bytes, 8 * 6, 0);
    const std::vector<int> b = tick_crossings(bytes, 8 * 6, 1);
    ASSERT_EQ(a.size(), 48u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); ++t) EXPECT_NEAR(a[t], b[t], 1) << "tick " << t;
    EXPECT_GT(b[24], b[29] + 2);  // row 4's slide down is heard
}

// An instrument number under tone portamento changes the instrument: the sliding note goes on
// in the new sample (here one of half the wave length: an octave up) at its volume.
TEST(Ft2Rules, NewInstrumentUnderToneportamento) {
    xmwriter::Song song = two_tracks(6);
    std::vector<int16_t> wave(64);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<int16_t>(i % 32 < 16 ? 8000 : -8000);
    xmwriter::Sample& other = song.instruments[3].samples[0];
    other = xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 0, 64);
    other.volume = 32;
    auto& p = song.patterns[0];
    p.at(0, 0) = {61, 1, 0, 0, 0};
    p.at(2, 0) = {65, 4, 0, 3, 0x04};
    p.at(3, 0) = p.at(4, 0) = p.at(5, 0) = {0, 0, 0, 3, 0};
    // The plain track plays the octave up as a note of its own, sliding alike.
    p.at(0, 1) = {61, 1, 0, 0, 0};
    p.at(2, 1) = {73, 1, 0x30, 0, 0};
    p.at(3, 1) = {77, 0, 0, 3, 0x04};
    const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    const std::vector<double> rule = tick_levels(bytes, 0, 6 * 6);
    const std::vector<double> plain = tick_levels(bytes, 1, 6 * 6);
    const std::vector<int> rule_pitch = tick_crossings(bytes, 6 * 6, 0);
    const std::vector<int> plain_pitch = tick_crossings(bytes, 6 * 6, 1);
    ASSERT_EQ(rule.size(), 36u);
    ASSERT_EQ(rule_pitch.size(), 36u);
    for (int t = 13; t < 18; ++t) {
        EXPECT_NEAR(rule[t], plain[t], 0.03 * plain[3]) << "tick " << t;
        EXPECT_NEAR(rule_pitch[t], 2 * rule_pitch[5], 2) << "tick " << t;
    }
    EXPECT_GT(rule_pitch[35], rule_pitch[13] + 3);  // and it slides on, to the note
}

// Where the note starts again: '^' on a tick that plays the fading sample from its start.
std::string restarts(const std::vector<double>& levels) {
    double top = 0;
    for (const double v : levels) top = std::max(top, v);
    std::string out;
    for (const double v : levels) out += v > 0.95 * top ? '^' : '.';
    return out;
}

TEST(Ft2Rules, RetriggerTicks) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, NoteCell>> cells;
        const char* expected;  // four rows of six ticks
    };
    const Case cases[] = {
        // Rxy counts every tick it is on, the row's first too, and on across rows (R00 and
        // rows without it keep the count); it starts the note each time the count reaches y.
        {"R03, R00, nothing, R82",
         {{0, {73, 6, 0, 27, 0x03}}, {1, {0, 0, 0, 27, 0}}, {3, {0, 0, 0, 27, 0x82}}},
         "^.^..^"
         "..^..^"
         "......"
         ".^.^.^"},
        // E90 starts the note on every later tick; on the row's first only a note in the cell
        // starts it.
        {"E90",
         {{0, {73, 6, 0, 14, 0x90}}, {2, {0, 0, 0, 14, 0x90}}},
         "^^^^^^"
         "......"
         ".^^^^^"
         "......"},
        // E9x counts the row's ticks, and needs a note for the first.
        {"E93, E92",
         {{0, {73, 6, 0, 14, 0x93}}, {2, {0, 0, 0, 14, 0x92}}},
         "^..^.."
         "......"
         "..^.^."
         "......"},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = two_tracks(4);
        for (const auto& [row, cell] : c.cells) song.patterns[0].at(row, 0) = cell;
        EXPECT_EQ(restarts(tick_levels(xmwriter::write_xm(song), 0, 4 * 6)), c.expected) << c.name;
    }
}

// The volume column's vibrato shares 4xy's memory: V0 keeps the depth, Sx sets the speed and
// vibrates too, and both hold the vibrato's place on the row's first tick as 4xy does.
TEST(Ft2Rules, VibratoInTheVolumeColumn) {
    xmwriter::Song song = two_tracks(5);
    auto& p = song.patterns[0];
    const NoteCell rule[] = {
        {73, 1, 0, 4, 0x8F}, {0, 0, 0xB0, 0, 0}, {0, 0, 0xA4, 0, 0}, {0, 0, 0, 4, 0}};
    const NoteCell plain[] = {
        {73, 1, 0, 4, 0x8F}, {0, 0, 0, 4, 0}, {0, 0, 0, 4, 0x40}, {0, 0, 0, 4, 0}};
    for (int row = 0; row < 4; ++row) {
        p.at(row, 0) = rule[row];
        p.at(row, 1) = plain[row];
    }
    const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    const std::vector<int> a = tick_crossings(bytes, 5 * 6, 0);
    const std::vector<int> b = tick_crossings(bytes, 5 * 6, 1);
    ASSERT_EQ(a.size(), 30u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t t = 0; t < a.size(); ++t) EXPECT_NEAR(a[t], b[t], 1) << "tick " << t;
    const auto [low, high] = std::minmax_element(b.begin() + 6, b.begin() + 24);
    EXPECT_GE(*high - *low, 3);  // it vibrates
}

// EAx and EBx remember their steps apart: EA0 repeats the last EAx, EB0 the last EBx.
TEST(Ft2Rules, FineVolumeSlidesKeepSeparateMemories) {
    xmwriter::Song song = two_tracks(8);
    auto& p = song.patterns[0];
    const uint8_t rule[] = {0xA8, 0xB2, 0xA0, 0xB0, 0xA0};
    const uint8_t plain[] = {0xA8, 0xB2, 0xA8, 0xB2, 0xA8};
    for (int track = 0; track < 2; ++track) p.at(0, track) = {49, 1, 0x30, 0, 0};
    for (int row = 0; row < 5; ++row) {
        p.at(row + 1, 0) = {0, 0, 0, 14, rule[row]};
        p.at(row + 1, 1) = {0, 0, 0, 14, plain[row]};
    }
    expect_tracks_agree("EA0 and EB0", song, 8 * 6);
}

// The rule's song and its plain equivalent's sound alike on every tick, all tracks heard.
void expect_songs_agree(const std::string& name, const xmwriter::Song& rule_song,
                        const xmwriter::Song& plain_song, int ticks) {
    const std::vector<double> rule = tick_levels(xmwriter::write_xm(rule_song), -1, ticks);
    const std::vector<double> plain = tick_levels(xmwriter::write_xm(plain_song), -1, ticks);
    ASSERT_EQ(rule.size(), static_cast<size_t>(ticks)) << name;
    ASSERT_EQ(plain.size(), rule.size()) << name;
    double loudest = 0;
    for (const double v : plain) loudest = std::max(loudest, v);
    ASSERT_GT(loudest, 1000.0) << name << ": the plain song never sounds";
    for (int t = 0; t < ticks; ++t) {
        EXPECT_NEAR(rule[t], plain[t], 0.03 * loudest) << name << ", tick " << t;
    }
}

// The song's volume reaches every track on the tick it changes: Gxx and Hxy on track 1 act on
// track 0's note as Cxx and Axy on its own track would.
TEST(Ft2Rules, GlobalVolumeReachesEveryTrackAtOnce) {
    struct Case {
        const char* name;
        NoteCell global;  // track 1, row 2
        NoteCell own;     // track 0, row 2, in the plain song
    };
    const Case cases[] = {
        {"G20", {0, 0, 0, 16, 0x20}, {0, 0, 0, 0x0C, 0x20}},
        {"H04", {0, 0, 0, 17, 0x04}, {0, 0, 0, 0x0A, 0x04}},
        {"H40 after G10", {0, 0, 0, 17, 0x40}, {0, 0, 0, 0x0A, 0x40}},
    };
    for (const Case& c : cases) {
        xmwriter::Song rule = two_tracks(8);
        xmwriter::Song plain = two_tracks(8);
        rule.patterns[0].at(0, 0) = plain.patterns[0].at(0, 0) = {49, 1, 0, 0, 0};
        if (c.global.param == 0x40) {
            rule.patterns[0].at(0, 1) = {0, 0, 0, 16, 0x10};
            plain.patterns[0].at(0, 0).volume = 0x20;  // volume 16 of 64
        }
        rule.patterns[0].at(2, 1) = c.global;
        plain.patterns[0].at(2, 0) = c.own;
        expect_songs_agree(c.name, rule, plain, 8 * 6);
    }
}

// The centre plays exactly equally on both sides, and the sides keep equal power: at pan p the
// left side's gain is sqrt((256 - p) / 256), the right's sqrt(p / 256).
TEST(Ft2Rules, PanLawIsEqualPowerWithAnExactCentre) {
    xmwriter::Song song = two_tracks(16);
    auto& p = song.patterns[0];
    p.at(0, 0) = {49, 1, 0, 8, 0x80};
    p.at(4, 0) = {0, 0, 0, 8, 0x00};
    p.at(8, 0) = {0, 0, 0, 8, 0x40};
    p.at(12, 0) = {0, 0, 0, 8, 0xFF};
    Player player = load(xmwriter::write_xm(song));
    ASSERT_NE(player, nullptr);
    const std::vector<int16_t> out = render(player.get(), 16 * 6 * tick_frames);
    ASSERT_EQ(out.size(), 16u * 6 * tick_frames * 2);
    // RMS of each side over rows 1..3 of each group of four, past the ramps.
    auto level = [&](int group, int side) {
        double sum = 0;
        const int from = (group * 4 + 1) * 6 * tick_frames;
        const int to = (group * 4 + 4) * 6 * tick_frames;
        for (int i = from; i < to; ++i)
            sum += static_cast<double>(out[i * 2 + side]) * out[i * 2 + side];
        return std::sqrt(sum / (to - from));
    };
    for (int i = 6 * tick_frames; i < 4 * 6 * tick_frames; ++i) {
        ASSERT_EQ(out[i * 2], out[i * 2 + 1]) << "frame " << i;
    }
    const double full = level(1, 0);
    ASSERT_GT(full, 1000.0);
    EXPECT_EQ(level(1, 1), 0.0);
    EXPECT_NEAR(level(0, 0) / full, std::sqrt(0.5), 0.005);
    EXPECT_NEAR(level(2, 0) / full, std::sqrt(192.0 / 256), 0.005);
    EXPECT_NEAR(level(2, 1) / full, std::sqrt(64.0 / 256), 0.005);
    EXPECT_NEAR(level(3, 0) / full, std::sqrt(1.0 / 256), 0.005);
    EXPECT_NEAR(level(3, 1) / full, std::sqrt(255.0 / 256), 0.005);

    // The centre is as loud as the linear law's, as other players play it: the law's full
    // scale would be 3 dB louder and clip loud songs.
    Player linear = load(xmwriter::write_xm(song));
    ASSERT_NE(linear, nullptr);
    ASSERT_EQ(yolka_set_replay_rules(linear.get(), YOLKA_RULES_GREETING), YOLKA_OK);
    const std::vector<int16_t> centre = render(linear.get(), 4 * 6 * tick_frames);
    double sum = 0;
    for (int i = 6 * tick_frames; i < 4 * 6 * tick_frames; ++i) {
        sum += static_cast<double>(centre[i * 2]) * centre[i * 2];
    }
    EXPECT_NEAR(level(0, 0) / std::sqrt(sum / (3 * 6 * tick_frames)), 1.0, 0.02);
}

// The sample's own pan of 0x80 plays exactly equally on both sides at every channel volume and
// at a lower song volume: no rounding of the law favours one side.
TEST(Ft2Rules, PanCentreIsEqualAtEveryVolume) {
    xmwriter::Song song = two_tracks(130);
    song.speed = 2;
    auto& p = song.patterns[0];
    for (int r = 0; r < 130; ++r) p.at(r, 0).volume = static_cast<uint8_t>(0x10 + r % 65);
    p.at(0, 0).note = 49;
    p.at(0, 0).instrument = 1;
    p.at(65, 0).effect = 16;  // G20: half the song's volume
    p.at(65, 0).param = 0x20;
    Player player = load(xmwriter::write_xm(song));
    ASSERT_NE(player, nullptr);
    const int row = 2 * tick_frames;
    const std::vector<int16_t> out = render(player.get(), 130 * row);
    ASSERT_EQ(out.size(), 130u * row * 2);
    for (int i = 0; i < 130 * row; ++i) ASSERT_EQ(out[i * 2], out[i * 2 + 1]) << "frame " << i;
    // Each row's volume is heard: the peak of its second tick grows with the volume.
    auto peak = [&](int r) {
        int most = 0;
        for (int i = r * row + tick_frames; i < (r + 1) * row; ++i)
            most = std::max(most, std::abs(out[i * 2]));
        return most;
    };
    EXPECT_EQ(peak(0), 0);
    for (int r = 1; r < 65; ++r) EXPECT_GT(peak(r), peak(r - 1)) << "volume " << r;
    EXPECT_NEAR(peak(65 + 64), peak(64) / 2, 0.02 * peak(64));
}

// Pans mirrored about 0x80 give mirrored sides frame for frame, and the sides' levels keep the
// law's ratio sqrt((256 - p) / p) at any volume, near the centre too, where it is finer than a
// whole level of the voice's volume.
TEST(Ft2Rules, PansNearTheCentreKeepTheLawsRatio) {
    const int pans[] = {0x7F, 0x7E, 0x78, 0x60, 0x20, 0x01};
    const uint8_t volumes[] = {0x50, 0x31, 0x18};  // volume column: 64, 33, 8
    auto sides = [](int pan, uint8_t volume) {
        xmwriter::Song song = two_tracks(4);
        song.patterns[0].at(0, 0) = {49, 1, volume, 8, static_cast<uint8_t>(pan)};
        Player player = load(xmwriter::write_xm(song));
        return player == nullptr ? std::vector<int16_t>{}
                                 : render(player.get(), 4 * 6 * tick_frames);
    };
    for (const int pan : pans) {
        for (const uint8_t volume : volumes) {
            const std::string name =
                "pan " + std::to_string(pan) + ", volume " + std::to_string(volume - 0x10);
            const std::vector<int16_t> a = sides(pan, volume);
            const std::vector<int16_t> b = sides(256 - pan, volume);
            ASSERT_EQ(a.size(), 4u * 6 * tick_frames * 2) << name;
            ASSERT_EQ(b.size(), a.size()) << name;
            double left = 0, right = 0;
            size_t heard = 0;
            for (size_t i = 0; i < a.size() / 2; ++i) {
                ASSERT_EQ(a[i * 2], b[i * 2 + 1]) << name << ", frame " << i;
                ASSERT_EQ(a[i * 2 + 1], b[i * 2]) << name << ", frame " << i;
                if (i < 6u * tick_frames) continue;  // past the ramps
                left += static_cast<double>(a[i * 2]) * a[i * 2];
                right += static_cast<double>(a[i * 2 + 1]) * a[i * 2 + 1];
                ++heard;
            }
            const double quiet = std::sqrt(right / static_cast<double>(heard));
            ASSERT_GT(quiet, 20.0) << name;
            // Within a part in 500, or a step of the 16-bit output on the quiet side.
            EXPECT_NEAR(std::sqrt(left / right) / std::sqrt((256.0 - pan) / pan), 1.0,
                        0.002 + 1.0 / quiet)
                << name;
        }
    }
}

}  // namespace
