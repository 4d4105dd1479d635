// More of FastTracker 2's rules for XM, as the library plays them by default: arpeggio, the
// auto-vibrato, envelopes under effects. Each song is small; where a plain equivalent exists the
// rule plays on track 0 and the equivalent on track 1, else the song's ticks are measured against
// notes of the same song played plainly. YOLKA_FT2_FIXTURES=DIR writes every song there (and
// each track alone, as NAME.0.xm and NAME.1.xm) to be heard in other players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "ft2_rules.h"
#include "library_songs.h"
#include "songwriter/xm.h"
#include "yolka/yolka.h"

namespace {

using library_songs::load;
using library_songs::Player;
using library_songs::render;

constexpr int tick_frames = 882;  // 125 BPM at 44100 Hz

void save(const std::string& name, const std::vector<uint8_t>& bytes) {
    const char* dir = std::getenv("YOLKA_FT2_FIXTURES");
    if (dir == nullptr) return;
    std::ofstream out(std::filesystem::path(dir) / (name + ".xm"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The song's bytes, written out when asked, with each of its tracks alone too.
std::vector<uint8_t> bytes_of(const std::string& name, const xmwriter::Song& song) {
    std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    save(name, bytes);
    if (std::getenv("YOLKA_FT2_FIXTURES") != nullptr) {
        for (int keep = 0; keep < song.channel_count; ++keep) {
            xmwriter::Song alone = song;
            for (auto& p : alone.patterns) {
                for (int row = 0; row < p.rows; ++row) {
                    for (int t = 0; t < p.channels; ++t) {
                        if (t != keep) p.at(row, t) = {0, 0, 0, 0, 0};
                    }
                }
            }
            save(name + "." + std::to_string(keep), xmwriter::write_xm(alone));
        }
    }
    return bytes;
}

xmwriter::Sample square(uint32_t length = 64) {
    std::vector<int16_t> wave(length);
    for (size_t i = 0; i < wave.size(); ++i) {
        wave[i] = static_cast<int16_t>(i < length / 2 ? 8000 : -8000);
    }
    return xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 0, length);
}

xmwriter::Song song_of(uint16_t rows, uint8_t speed = 6) {
    xmwriter::Song song;
    song.channel_count = 2;
    song.speed = speed;
    song.bpm = 125;
    song.orders = {0};
    song.add_pattern(rows);
    song.add_instrument("plain").samples.push_back(square());
    return song;
}

struct Sides {
    std::vector<double> left, right;  // RMS by tick
    std::vector<int> crossings;       // zero crossings of the left output by tick
    std::vector<double> pitch;        // half-cycles a tick, from the first crossing to the last
};

// Each tick's level on both sides and pitch, with only `track` heard (-1: every track).
// By tick, from `from_ms` into the song played `repeats` times over.
Sides measure(const std::vector<uint8_t>& bytes, int ticks, int track = -1, int repeats = 0,
              int64_t from_ms = 0) {
    Sides s;
    Player p = load(bytes, 0, repeats);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return s;
    if (from_ms != 0) {
        EXPECT_EQ(yolka_seek_ms(p.get(), from_ms), YOLKA_OK);
    }
    if (track >= 0) yolka_set_channel_mute(p.get(), 1 - track, 1);
    const std::vector<int16_t> out = render(p.get(), static_cast<size_t>(ticks) * tick_frames);
    for (int t = 0; t < ticks && (t + 1) * tick_frames * 2 <= static_cast<int>(out.size()); ++t) {
        double l = 0, r = 0;
        int n = 0;
        double first = -1, last = -1;
        for (int i = t * tick_frames; i < (t + 1) * tick_frames; ++i) {
            const double a = out[static_cast<size_t>(i) * 2];
            const double b = out[static_cast<size_t>(i) * 2 + 1];
            l += a * a;
            r += b * b;
            if (i == t * tick_frames) continue;
            const double before = out[static_cast<size_t>(i - 1) * 2];
            if ((a < 0) != (before < 0)) {
                ++n;
                const double at = i - 1 + before / (before - a);
                if (first < 0) first = at;
                last = at;
            }
        }
        s.pitch.push_back(n > 1 ? (n - 1) * tick_frames / (last - first) : 0.0);
        s.left.push_back(std::sqrt(l / tick_frames));
        s.right.push_back(std::sqrt(r / tick_frames));
        s.crossings.push_back(n);
    }
    return s;
}

// Arpeggio `param` on `note` for four rows at `speed`; then, on rows 4..6, its three steps as
// plain notes: the note itself, then instruments 2 and 3, whose samples sound x and y semitones
// higher (or `top` semitones, the highest the arpeggio reaches, where that is less): waves of
// half the length an octave below, so that no plain note goes past the top of the range.
xmwriter::Song arpeggio_song(uint8_t speed, uint8_t note, uint8_t param, int8_t relative = 0,
                             int top = 127) {
    xmwriter::Song song = song_of(8, speed);
    song.instruments[0].samples[0].relative_note = relative;
    for (const int step : {param >> 4, param & 15}) {
        auto& ins = song.add_instrument("step");
        ins.samples.push_back(square(32));
        ins.samples[0].relative_note = static_cast<int8_t>(relative - 12 + std::min(step, top));
    }
    auto& p = song.patterns[0];
    p.at(0, 0) = {note, 1, 0, 0, param};
    for (int row = 1; row < 4; ++row) p.at(row, 0) = {0, 0, 0, 0, param};
    for (int i = 0; i < 3; ++i) p.at(4 + i, 0) = {note, static_cast<uint8_t>(1 + i), 0, 0, 0};
    return song;
}

// The arpeggio's pitch on each tick of rows 0..3 is that of its plain note for the tick's
// step, the steps taken in turn by the tick's count from the row's start, at any speed.
void expect_arpeggio_steps(const std::string& name, const xmwriter::Song& song) {
    const int speed = song.speed;
    const Sides s = measure(bytes_of(name, song), 7 * speed, 0);
    ASSERT_EQ(s.crossings.size(), static_cast<size_t>(7 * speed)) << name;
    int plain[3];
    for (int step = 0; step < 3; ++step) plain[step] = s.crossings[(4 + step) * speed + 1];
    ASSERT_GT(plain[1], plain[0] + 2) << name;
    for (int t = 1; t < 4 * speed; ++t) {
        EXPECT_NEAR(s.crossings[t], plain[t % speed % 3], 1) << name << ", tick " << t;
    }
}

// 0xy steps by the tick's count in the row, modulo 3, whatever the speed; a step past the top
// note (the 121st) stops there.
TEST(Ft2Rules, ArpeggioAtAnySpeedAndItsTopNote) {
    for (const uint16_t flags : {1, 0}) {
        for (const uint8_t speed : {4, 5, 7}) {
            xmwriter::Song song = arpeggio_song(speed, 73, 0x47);
            song.flags = flags;
            expect_arpeggio_steps(
                "speed " + std::to_string(speed) + ", flags " + std::to_string(flags), song);
        }
    }
    // B-7's real note 113 (a sample 24 semitones up): steps of 1 and 15 reach 114 and 120.
    expect_arpeggio_steps("steps past the top", arpeggio_song(6, 90, 0x1F, 24, 7));
    expect_arpeggio_steps("steps up to the top", arpeggio_song(6, 90, 0x1F, 12));
}

// A pan envelope held right at its sustain point, 8xx moving the note under it, then let go.
xmwriter::Song pan_envelope_song(bool column) {
    xmwriter::Song song = song_of(8);
    auto& ins = song.instruments[0];
    ins.panning_envelope.points = {{0, 32}, {1, 64}, {3, 64}, {4, 0}, {100, 0}};
    ins.panning_envelope.sustain = 2;
    ins.panning_envelope.flags = 1 | 2;
    ins.volume_envelope.points = {{0, 64}, {100, 64}};
    ins.volume_envelope.flags = 1;
    auto& p = song.patterns[0];
    p.at(0, 0) = {61, 1, 0, 0, 0};
    if (column) {
        p.at(2, 0) = {0, 0, 0xC4, 0, 0};
    } else {
        p.at(2, 0) = {0, 0, 0, 8, 0x40};
    }
    p.at(4, 0) = {255, 0, 0, 0, 0};
    return song;
}

// Lxx: a volume envelope that stays at 64 until point 1 and drops to 16 after it.
xmwriter::Song lxx_song(uint8_t position) {
    xmwriter::Song song = song_of(6);
    auto& ins = song.instruments[0];
    ins.volume_envelope.points = {{0, 64}, {40, 64}, {41, 16}, {200, 16}};
    ins.volume_envelope.flags = 1;
    ins.panning_envelope.points = {{0, 32}, {40, 32}, {41, 0}, {200, 0}};
    ins.panning_envelope.flags = 1;
    auto& p = song.patterns[0];
    p.at(0, 0) = {61, 1, 0, 0, 0};
    p.at(2, 0) = {0, 0, 0, 21, position};
    p.at(0, 1) = {61, 1, 0, 0, 0};
    p.at(2, 1) = {0, 0, 0, 0x0C, 0x10};
    return song;
}

// A volume envelope whose loop ends on its sustain point: 64 down to 16 and up again.
xmwriter::Song loop_sustain_song(uint8_t sustain, uint8_t loop_start, uint8_t loop_end) {
    xmwriter::Song song = song_of(8);
    auto& ins = song.instruments[0];
    ins.volume_envelope.points = {{0, 64}, {6, 16}, {12, 64}, {18, 0}};
    ins.volume_envelope.sustain = sustain;
    ins.volume_envelope.loop_start = loop_start;
    ins.volume_envelope.loop_end = loop_end;
    ins.volume_envelope.flags = 1 | 2 | 4;
    auto& p = song.patterns[0];
    p.at(0, 0) = {61, 1, 0, 0, 0};
    p.at(5, 0) = {255, 0, 0, 0, 0};
    return song;
}

// Where each tick is heard: 'L' or 'R' on one side only, 'C' on both alike, '-' between
// (a ramp).
std::string balance(const Sides& s) {
    std::string out;
    for (size_t t = 0; t < s.left.size(); ++t) {
        const double l = s.left[t], r = s.right[t];
        out += l < 0.1 * r ? 'R' : r < 0.1 * l ? 'L' : std::abs(l - r) < 0.1 * (l + r) ? 'C' : '-';
    }
    return out;
}

// The panning envelope held at its sustain point (full right) moves the note's pan by its
// share of the way from the pan that 8xx or the volume column sets (0x40: to the middle), and
// goes on when the note is let go (to full left).
TEST(Ft2Rules, PanEnvelopeSustainAndReleaseUnderSetPan) {
    for (const bool column : {false, true}) {
        const Sides s = measure(
            bytes_of(column ? "pan envelope, Px" : "pan envelope, 8xx", pan_envelope_song(column)),
            48, 0);
        EXPECT_EQ(balance(s),
                  "C-RRRRRRRRRR"
                  "CCCCCCCCCCCC"
                  "C-LLLLLLLLLL"
                  "LLLLLLLLLLLL")
            << (column ? "volume column" : "8xx");
    }
}

// Track 0 and track 1 sound alike on both sides, tick by tick, allowing for volume ramps.
void expect_sides_agree(const std::string& name, const xmwriter::Song& song, int ticks) {
    const std::vector<uint8_t> bytes = bytes_of(name, song);
    const Sides rule = measure(bytes, ticks, 0);
    const Sides plain = measure(bytes, ticks, 1);
    ASSERT_EQ(rule.left.size(), static_cast<size_t>(ticks)) << name;
    ASSERT_EQ(plain.left.size(), rule.left.size()) << name;
    double loudest = 0;
    for (const double v : plain.left) loudest = std::max(loudest, v);
    ASSERT_GT(loudest, 500.0) << name << ": the plain track never sounds";
    for (int t = 0; t < ticks; ++t) {
        EXPECT_NEAR(rule.left[t], plain.left[t], 0.03 * loudest) << name << ", left, tick " << t;
        EXPECT_NEAR(rule.right[t], plain.right[t], 0.03 * loudest) << name << ", right, tick " << t;
    }
}

// Lxx places both envelopes, the volume's and the panning's, at tick xx, whether or not the
// volume envelope is on or has a sustain point (the panning envelope drops to full left
// there, the volume envelope to 16).
TEST(Ft2Rules, SetEnvelopePositionMovesBothEnvelopes) {
    struct Case {
        const char* name;
        uint8_t volume_flags;
        NoteCell plain;  // track 1, row 2
    };
    const Case cases[] = {
        {"L29", 1, {0, 0, 0x20, 8, 0x00}},
        {"L29 with a sustain point", 1 | 2, {0, 0, 0x20, 8, 0x00}},
        {"L29 without a volume envelope", 0, {0, 0, 0, 8, 0x00}},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = lxx_song(41);
        song.instruments[0].volume_envelope.flags = c.volume_flags;
        song.instruments[0].volume_envelope.sustain = 3;
        song.add_instrument("plain").samples.push_back(square());
        song.patterns[0].at(0, 1) = {61, 2, 0, 0, 0};
        song.patterns[0].at(2, 1) = c.plain;
        expect_sides_agree(c.name, song, 6 * 6);
    }
}

// A volume envelope's loop runs as though a sustain point on its end were not there; with the
// sustain point on a single-point loop, it holds there until the note is let go and then plays
// on past it, as a sustain point alone does.
TEST(Ft2Rules, EnvelopeLoopAndSustainOnOnePoint) {
    struct Case {
        const char* name;
        uint8_t sustain, loop_start, loop_end;
        uint8_t plain_flags;  // the envelope of track 1: the same points, these flags
    };
    const Case cases[] = {
        {"sustain on the loop's end", 2, 0, 2, 1 | 4},
        {"sustain on a loop of one point", 0, 0, 0, 1 | 2},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = loop_sustain_song(c.sustain, c.loop_start, c.loop_end);
        xmwriter::Instrument plain = song.instruments[0];
        plain.volume_envelope.flags = c.plain_flags;
        song.instruments.push_back(plain);
        song.patterns[0].at(0, 1) = {61, 2, 0, 0, 0};
        song.patterns[0].at(5, 1) = {255, 0, 0, 0, 0};
        expect_sides_agree(c.name, song, 8 * 6);
    }
    // The sustain point on the loop's start: held there (16, as track 1's plain note of
    // volume 16) until the note is let go on tick 30, then the loop from 16 up to 64 and back.
    xmwriter::Song song = loop_sustain_song(1, 1, 2);
    song.add_instrument("plain").samples.push_back(square());
    song.patterns[0].at(0, 1) = {61, 2, 0x20, 0, 0};
    const std::vector<uint8_t> bytes = bytes_of("sustain on the loop's start", song);
    const Sides s = measure(bytes, 8 * 6, 0);
    const Sides plain = measure(bytes, 8 * 6, 1);
    ASSERT_EQ(s.left.size(), 48u);
    ASSERT_EQ(plain.left.size(), 48u);
    const double quarter = plain.left[3];
    ASSERT_GT(quarter, 300.0);
    for (int t = 7; t < 31; ++t) EXPECT_NEAR(s.left[t], quarter, 0.03 * quarter) << "tick " << t;
    for (int t = 31; t < 42; ++t) {
        EXPECT_NEAR(s.left[t], s.left[t + 6], 0.03 * quarter) << "tick " << t;
    }
    EXPECT_GT(s.left[35], 3 * quarter);
}

// The auto-vibrato's sweep grows only while the key is held: let go half way through its
// sweep, depth 8 goes on at depth 4, as an instrument of depth 4 without a sweep plays it (both
// let go alike, their volume envelopes held at 64).
TEST(Ft2Rules, AutoVibratoSweepStopsAtKeyOff) {
    xmwriter::Song song = song_of(12, 8);
    for (const uint8_t depth : {8, 4}) {
        auto& ins = depth == 8 ? song.instruments[0] : song.add_instrument("plain");
        if (ins.samples.empty()) ins.samples.push_back(square());
        ins.volume_envelope.points = {{0, 64}, {10, 64}};
        ins.volume_envelope.sustain = 1;
        ins.volume_envelope.flags = 1 | 2;
        ins.vibrato_sweep = depth == 8 ? 0x40 : 0;
        ins.vibrato_depth = depth;
        ins.vibrato_rate = 0x20;
    }
    auto& p = song.patterns[0];
    for (int track = 0; track < 2; ++track) {
        p.at(0, track) = {73, static_cast<uint8_t>(1 + track), 0, 0, 0};
        p.at(4, track) = {255, 0, 0, 0, 0};
    }
    const std::vector<uint8_t> bytes = bytes_of("auto-vibrato sweep and key-off", song);
    const Sides rule = measure(bytes, 12 * 8, 0);
    const Sides plain = measure(bytes, 12 * 8, 1);
    ASSERT_EQ(rule.pitch.size(), 96u);
    ASSERT_EQ(plain.pitch.size(), 96u);
    for (int t = 33; t < 96; ++t) EXPECT_NEAR(rule.pitch[t], plain.pitch[t], 0.005) << "tick " << t;
    const auto [low, high] = std::minmax_element(plain.pitch.begin() + 33, plain.pitch.end());
    EXPECT_GT(*high - *low, 0.1);  // it vibrates
    // Before the key-off the sweep is still growing: less swing early than late.
    const auto [early_low, early_high] =
        std::minmax_element(rule.pitch.begin() + 1, rule.pitch.begin() + 9);
    EXPECT_LT(*early_high - *early_low, 0.5 * (*high - *low));
}

// Instrument 1 plays a wave of 64 frames below C-5 and one of 32 frames at volume 32 from C-5
// up; instrument 2 has a held volume envelope and a fade-out; instrument 3's keyboard sends C-5
// and up to a sample it does not have; instrument 4 has instrument 1's low wave alone.
xmwriter::Song two_samples() {
    xmwriter::Song song = song_of(8);
    auto& ins = song.instruments[0];
    ins.samples.push_back(square(32));
    ins.samples[1].volume = 32;
    for (int i = 60; i < 96; ++i) ins.sample_map[i] = 1;
    auto& held = song.add_instrument("held");
    held.samples.push_back(square());
    held.fadeout = 0x400;
    held.volume_envelope.points = {{0, 64}, {10, 64}};
    held.volume_envelope.sustain = 0;
    held.volume_envelope.flags = 1 | 2;
    auto& broken = song.add_instrument("broken");
    broken.samples.push_back(square(48));
    broken.samples[0].volume = 16;
    for (int i = 60; i < 96; ++i) broken.sample_map[i] = 5;
    song.add_instrument("low").samples.push_back(square());
    return song;
}

// Track 0 and track 1 sound alike on every tick, in level and in pitch (where the plain track
// is heard), allowing for volume ramps; a tick where the plain note starts again, which reads
// as an odd pitch of its own, is left out of the pitch.
void expect_alike(const std::string& name, const xmwriter::Song& song, int ticks) {
    const std::vector<uint8_t> bytes = bytes_of(name, song);
    const Sides rule = measure(bytes, ticks, 0);
    const Sides plain = measure(bytes, ticks, 1);
    ASSERT_EQ(rule.left.size(), static_cast<size_t>(ticks)) << name;
    ASSERT_EQ(plain.left.size(), rule.left.size()) << name;
    double loudest = 0;
    for (const double v : plain.left) loudest = std::max(loudest, v);
    ASSERT_GT(loudest, 500.0) << name << ": the plain track never sounds";
    for (int t = 0; t < ticks; ++t) {
        EXPECT_NEAR(rule.left[t], plain.left[t], 0.03 * loudest) << name << ", tick " << t;
        const auto near = [&](int u) {
            return u >= 0 && u < ticks &&
                   std::abs(plain.pitch[u] - plain.pitch[t]) < 0.02 * plain.pitch[t];
        };
        if (plain.left[t] > 0.2 * loudest && rule.left[t] > 0.2 * loudest &&
            (near(t - 1) || near(t + 1))) {
            EXPECT_NEAR(rule.pitch[t], plain.pitch[t], 0.02 * plain.pitch[t])
                << name << ", pitch, tick " << t;
        }
    }
}

TEST(Ft2Rules, NotesAndSamplesUnderToneportamento) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, NoteCell>> rule;   // track 0: row, cell
        std::vector<std::pair<int, NoteCell>> plain;  // track 1
    };
    const Case cases[] = {
        // Tone portamento after a note-off brings back nothing: without a volume envelope the
        // note stays silent; with one, its fade-out goes on as it slides.
        {"note-off, then 3xx",
         {{0, {61, 1, 0, 0, 0}}, {2, {255, 0, 0, 0, 0}}, {4, {68, 0, 0, 3, 0x10}}},
         {{0, {61, 1, 0, 0, 0}}, {2, {0, 0, 0, 0x0C, 0}}}},
        {"note-off, then 3xx to the note it has, with a volume envelope",
         {{0, {61, 2, 0, 0, 0}}, {2, {255, 0, 0, 0, 0}}, {4, {61, 0, 0, 3, 0x10}}},
         {{0, {61, 2, 0, 0, 0}}, {2, {255, 0, 0, 0, 0}}}},
        // With an instrument number the note is held again: volume, envelope and fade-out start
        // again as for a new note, and the note slides on.
        {"note-off, then 3xx with an instrument, with a volume envelope",
         {{0, {61, 2, 0, 0, 0}}, {2, {255, 0, 0, 0, 0}}, {4, {61, 2, 0, 3, 0x10}}},
         {{0, {61, 2, 0, 0, 0}}, {2, {255, 0, 0, 0, 0}}, {4, {61, 2, 0, 0, 0}}}},
        {"note-off, then 3xx with an instrument",
         {{0, {61, 1, 0, 0, 0}}, {2, {255, 0, 0, 0, 0}}, {4, {61, 1, 0, 3, 0x10}}},
         {{0, {61, 1, 0, 0, 0}}, {2, {255, 0, 0, 0, 0}}, {4, {0, 1, 0, 0, 0}}}},
        // A note without an instrument number whose keyboard entry is another sample plays that
        // sample, at the volume the track has (not the sample's own).
        {"a note that changes the sample",
         {{0, {49, 1, 0, 0, 0}}, {2, {65, 0, 0, 0, 0}}},
         {{0, {49, 1, 0, 0, 0}}, {2, {65, 1, 0x50, 0, 0}}}},
        // Under tone portamento the sample stays: the old one slides to the note.
        {"3xx to a note of another sample",
         {{0, {49, 1, 0, 0, 0}}, {2, {65, 0, 0, 3, 0xFF}}},
         {{0, {49, 4, 0, 0, 0}}, {2, {65, 0, 0, 3, 0xFF}}}},
        // A plain note is the tone portamento's target from then on: 300 stays where it is.
        {"a plain note sets the target",
         {{0, {49, 1, 0, 0, 0}},
          {1, {56, 0, 0, 3, 0x04}},
          {3, {44, 0, 0, 0, 0}},
          {4, {0, 0, 0, 3, 0}}},
         {{0, {49, 1, 0, 0, 0}}, {1, {56, 0, 0, 3, 0x04}}, {3, {44, 0, 0, 0, 0}}}},
        // A delayed note under the volume column's Mx restarts nothing: the sounding note
        // slides to it, its first step on the delay's tick, as though the row had no delay.
        {"Mx under ED1",
         {{0, {49, 1, 0, 0, 0}}, {2, {56, 0, 0xF1, 14, 0xD1}}, {3, {0, 0, 0, 3, 0}}},
         {{0, {49, 1, 0, 0, 0}}, {2, {56, 0, 0xF1, 0, 0}}, {3, {0, 0, 0, 3, 0}}}},
        {"Mx with an instrument under ED1",
         {{0, {49, 1, 0, 0, 0}}, {2, {56, 1, 0xF1, 14, 0xD1}}, {3, {0, 0, 0, 3, 0}}},
         {{0, {49, 1, 0, 0, 0}}, {2, {56, 1, 0xF1, 0, 0}}, {3, {0, 0, 0, 3, 0}}}},
        // An instrument number and 3xx with no note give the track no sound to slide: the next
        // 3xx with a note plays it outright.
        {"3xx after an instrument alone on a new track",
         {{1, {0, 1, 0, 3, 0x10}}, {3, {53, 0, 0, 3, 0x10}}},
         {{3, {53, 1, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = two_samples();
        for (const auto& [row, cell] : c.rule) song.patterns[0].at(row, 0) = cell;
        for (const auto& [row, cell] : c.plain) song.patterns[0].at(row, 1) = cell;
        expect_alike(c.name, song, 8 * 6);
    }
}

// The volume column's slides (6x, 7x) act on the row's later ticks only, as Axy does.
TEST(Ft2Rules, VolumeColumnSlidesOnLaterTicks) {
    struct Case {
        const char* name;
        uint8_t start;  // the note's volume column
        uint8_t column, param;
    };
    const Case cases[] = {{"6x", 0, 0x68, 0x08}, {"7x", 0x20, 0x78, 0x80}};
    for (const Case& c : cases) {
        xmwriter::Song song = two_samples();
        auto& p = song.patterns[0];
        for (int track = 0; track < 2; ++track) p.at(0, track) = {49, 1, c.start, 0, 0};
        p.at(2, 0) = {0, 0, c.column, 0, 0};
        p.at(2, 1) = {0, 0, 0, 0x0A, c.param};
        expect_alike(c.name, song, 5 * 6);
    }
}

// Under EDx the cell's volume column waits for the delay's tick: a volume set there, with a
// note, without one or with an instrument alone, and a slide, which takes its first step there
// (64, then 56, 48 and 40 on ticks 3, 4 and 5 of the row).
TEST(Ft2Rules, VolumeColumnUnderNoteDelay) {
    struct Case {
        const char* name;
        NoteCell cell;                 // row 2, after C-4 on row 0
        std::vector<double> expected;  // volume / 64 on ticks 12..23, 0 where a ramp runs
    };
    const Case cases[] = {
        {"ED3 with volume 32",
         {49, 0, 0x30, 14, 0xD3},
         {1, 1, 1, 0, .5, .5, .5, .5, .5, .5, .5, .5}},
        {"ED3 with volume 32, no note",
         {0, 0, 0x30, 14, 0xD3},
         {1, 1, 1, 0, .5, .5, .5, .5, .5, .5, .5, .5}},
        {"ED3 with volume 32, an instrument alone",
         {0, 1, 0x30, 14, 0xD3},
         {1, 1, 1, 0, .5, .5, .5, .5, .5, .5, .5, .5}},
        {"ED3 with a slide of 8",
         {49, 0, 0x68, 14, 0xD3},
         {1, 1, 1, 0, .75, .625, .625, .625, .625, .625, .625, .625}},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = two_samples();
        song.patterns[0].at(0, 0) = {49, 1, 0, 0, 0};
        song.patterns[0].at(2, 0) = c.cell;
        const Sides s = measure(bytes_of(c.name, song), 4 * 6, 0);
        ASSERT_EQ(s.left.size(), 24u) << c.name;
        const double full = s.left[6];
        ASSERT_GT(full, 1000.0) << c.name;
        for (int t = 12; t < 24; ++t) {
            const double v = c.expected[static_cast<size_t>(t - 12)];
            if (v > 0) {
                EXPECT_NEAR(s.left[t] / full, v, 0.015) << c.name << ", tick " << t;
            }
        }
    }
}

TEST(Ft2Rules, VibratoTogetherAndPortamentoMemory) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, NoteCell>> rule;   // track 0: row, cell
        std::vector<std::pair<int, NoteCell>> plain;  // track 1
    };
    const Case cases[] = {
        // The volume column's vibrato beside 4xy on one row vibrates once a tick, not twice.
        {"4xy and Vx on one row",
         {{0, {61, 1, 0, 4, 0x48}},
          {1, {0, 0, 0xB8, 4, 0x48}},
          {2, {0, 0, 0, 4, 0x48}},
          {3, {0, 0, 0xB8, 4, 0x48}}},
         {{0, {61, 1, 0, 4, 0x48}},
          {1, {0, 0, 0, 4, 0x48}},
          {2, {0, 0, 0, 4, 0x48}},
          {3, {0, 0, 0, 4, 0x48}}}},
        {"400 and Sx on one row",
         {{0, {61, 1, 0, 4, 0x48}}, {1, {0, 0, 0xA4, 4, 0}}, {2, {0, 0, 0, 4, 0}}},
         {{0, {61, 1, 0, 4, 0x48}}, {1, {0, 0, 0, 4, 0}}, {2, {0, 0, 0, 4, 0}}}},
        // 6xy goes on with 4xy's vibrato and slides the volume as the volume column's slide.
        {"6xy after 4xy",
         {{0, {61, 1, 0, 4, 0x48}},
          {1, {0, 0, 0, 6, 0x02}},
          {2, {0, 0, 0, 6, 0}},
          {3, {0, 0, 0, 4, 0}}},
         {{0, {61, 1, 0, 4, 0x48}},
          {1, {0, 0, 0x62, 4, 0}},
          {2, {0, 0, 0x62, 4, 0}},
          {3, {0, 0, 0, 4, 0}}}},
        // The volume column's vibrato depth beside a tremolo sets the depth and vibrates not.
        {"7xy and Vx on one row",
         {{0, {61, 1, 0, 7, 0x48}}, {1, {0, 0, 0xB8, 7, 0x48}}, {2, {0, 0, 0xB0, 7, 0}}},
         {{0, {61, 1, 0, 7, 0x48}}, {1, {0, 0, 0, 7, 0x48}}, {2, {0, 0, 0, 7, 0}}}},
        // 1xx and 2xx share one memory: 100 and 200 go on at the last speed of either.
        {"100 and 200",
         {{0, {61, 1, 0, 1, 0x04}},
          {1, {0, 0, 0, 1, 0}},
          {2, {0, 0, 0, 2, 0}},
          {3, {0, 0, 0, 2, 0x02}},
          {4, {0, 0, 0, 1, 0}},
          {5, {0, 0, 0, 2, 0}}},
         {{0, {61, 1, 0, 1, 0x04}},
          {1, {0, 0, 0, 1, 0x04}},
          {2, {0, 0, 0, 2, 0x04}},
          {3, {0, 0, 0, 2, 0x02}},
          {4, {0, 0, 0, 1, 0x02}},
          {5, {0, 0, 0, 2, 0x02}}}},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = two_samples();
        for (const auto& [row, cell] : c.rule) song.patterns[0].at(row, 0) = cell;
        for (const auto& [row, cell] : c.plain) song.patterns[0].at(row, 1) = cell;
        expect_alike(c.name, song, 7 * 6);
    }
}

// Rows of a song that tell themselves apart: row i of pattern k plays note 25 + i + 16 k on
// track 0 (a wave of 16 frames), at `speed`.
xmwriter::Song marked_rows(std::vector<uint16_t> patterns, uint8_t speed, int tracks = 3) {
    xmwriter::Song song;
    song.channel_count = static_cast<uint16_t>(tracks);
    song.speed = speed;
    song.bpm = 125;
    song.add_instrument("marker").samples.push_back(square(16));
    for (size_t k = 0; k < patterns.size(); ++k) {
        song.orders.push_back(static_cast<uint8_t>(k));
        auto& p = song.add_pattern(patterns[k]);
        for (int i = 0; i < patterns[k]; ++i) {
            p.at(i, 0) = {static_cast<uint8_t>(25 + i + 16 * k), 1, 0, 0, 0};
        }
    }
    return song;
}

// The rows a song plays, one a row of `speed` ticks, told apart by their pitch (-1: silence).
std::vector<int> rows_played(const xmwriter::Song& song, const std::string& name, int rows,
                             int repeats = 0, int64_t from_ms = 0) {
    const int speed = song.speed;
    const Sides s = measure(bytes_of(name, song), rows * speed, 0, repeats, from_ms);
    std::vector<int> out;
    const double c4 = 8363.0 / 16;  // C-4 on a wave of 16 frames, in Hz
    for (int r = 0; r < rows && (r + 1) * speed <= static_cast<int>(s.pitch.size()); ++r) {
        const double p = s.pitch[static_cast<size_t>(r * speed + speed - 1)];
        if (p == 0) {
            out.push_back(-1);
            continue;
        }
        const double hz = p * 44100.0 / tick_frames / 2;
        out.push_back(static_cast<int>(std::lround(49 + 12 * std::log2(hz / c4))) - 25);
    }
    return out;
}

// The first pass of a song, in ms.
int64_t pass_ms(const xmwriter::Song& song, yolka_rules rules = YOLKA_RULES_TRACKER) {
    const Player p = load(xmwriter::write_xm(song));
    yolka_song_info info{};
    if (p == nullptr || yolka_set_replay_rules(p.get(), rules) != YOLKA_OK ||
        yolka_get_song_info(p.get(), &info) != YOLKA_OK) {
        return -1;
    }
    return info.pass_ms;
}

// E6x: a loop going back wins over Bxx or Dxx on the same row, which take effect on the row's
// last pass, once the loop is done; the song lasts the rows it plays.
TEST(Ft2Rules, PatternLoopBeforeJumpsAndBreaks) {
    auto fx = [](uint8_t effect, uint8_t param) { return NoteCell{0, 0, 0, effect, param}; };
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, NoteCell>> cells;  // pattern 0: row, track, cell
        std::vector<int> rows;                              // row i of pattern 1 is 16 + i
        int pass_rows;                                      // rows of the song's first pass
    };
    const Case cases[] = {
        {"E62",
         {{1, 1, fx(14, 0x60)}, {3, 1, fx(14, 0x62)}},
         {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 16, 17},
         18},
        {"E61 and D02",
         {{1, 1, fx(14, 0x60)}, {3, 1, fx(14, 0x61)}, {3, 2, fx(13, 0x02)}},
         {0, 1, 2, 3, 1, 2, 3, 18, 19, 20, 21},
         11},
        {"D02 and E61",
         {{1, 2, fx(14, 0x60)}, {3, 2, fx(14, 0x61)}, {3, 1, fx(13, 0x02)}},
         {0, 1, 2, 3, 1, 2, 3, 18, 19, 20, 21},
         11},
        {"E61 and B01",
         {{1, 1, fx(14, 0x60)}, {3, 1, fx(14, 0x61)}, {3, 2, fx(11, 0x01)}},
         {0, 1, 2, 3, 1, 2, 3, 16, 17, 18},
         13},
        {"E61, then D00",
         {{2, 1, fx(14, 0x60)}, {3, 1, fx(14, 0x61)}, {4, 1, fx(13, 0x00)}},
         {0, 1, 2, 3, 2, 3, 4, 16, 17, 18},
         13},
        // Once the loop is done the jump and the break act together: order 1, row 3.
        {"B01, E62 and D03",
         {{1, 2, fx(14, 0x60)}, {3, 1, fx(11, 0x01)}, {3, 2, fx(14, 0x62)}, {3, 3, fx(13, 0x03)}},
         {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 19, 20, 21},
         13},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = marked_rows({6, 6}, 3, 4);
        for (const auto& [row, track, cell] : c.cells) song.patterns[0].at(row, track) = cell;
        std::vector<int> rows = rows_played(song, c.name, static_cast<int>(c.rows.size()));
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(pass_ms(song), int64_t{c.pass_rows} * 3 * tick_frames * 1000 / 44100) << c.name;
    }
}

// E6x on several tracks: each track keeps its own loop start and count, and one loop repeats at
// a time (while it goes round, the other tracks' loop ends do nothing, so loops ending on one
// row run one after the other, the leftmost first); a jump or a break taken ends every count;
// a loop start stays across patterns (and is row 0 before any E60).
TEST(Ft2Rules, PatternLoopsOnSeveralTracks) {
    auto e6 = [](uint8_t param) { return NoteCell{0, 0, 0, 14, param}; };
    auto fx = [](uint8_t effect, uint8_t param) { return NoteCell{0, 0, 0, effect, param}; };
    struct Case {
        const char* name;
        std::vector<uint16_t> patterns;
        std::vector<uint8_t> orders;                             // empty: one each, in turn
        std::vector<std::tuple<int, int, int, NoteCell>> cells;  // pattern, row, track, cell
        std::vector<int> rows;  // the song's first pass; row i of pattern k is 16 k + i
    };
    const Case cases[] = {
        {"nested on two tracks",
         {6, 6},
         {},
         {{0, 0, 1, e6(0x60)}, {0, 2, 2, e6(0x60)}, {0, 3, 2, e6(0x61)}, {0, 4, 1, e6(0x61)}},
         {0, 1, 2, 3, 2, 3, 4, 0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"two ends on a row, the left one's loop shorter",
         {6, 6},
         {},
         {{0, 0, 1, e6(0x60)}, {0, 2, 2, e6(0x60)}, {0, 3, 1, e6(0x61)}, {0, 3, 2, e6(0x62)}},
         {0, 1, 2, 3, 0, 1, 2, 3, 2, 3, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"two ends on a row, the left one's loop longer",
         {6, 6},
         {},
         {{0, 0, 2, e6(0x60)}, {0, 2, 1, e6(0x60)}, {0, 3, 2, e6(0x61)}, {0, 3, 1, e6(0x62)}},
         {0, 1, 2, 3, 2, 3, 2, 3, 0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"an end met while another loop goes round",
         {6, 6},
         {},
         {{0, 0, 1, e6(0x60)}, {0, 2, 1, e6(0x61)}, {0, 1, 2, e6(0x60)}, {0, 3, 2, e6(0x61)}},
         {0, 1, 2, 0, 1, 2, 3, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"a break ends the count",
         {1, 4, 6},
         {0, 1, 1, 2},
         {{0, 0, 2, fx(13, 0x02)},
          {1, 0, 2, fx(13, 0x03)},
          {1, 2, 1, e6(0x61)},
          {1, 3, 1, e6(0x61)}},
         {0, 18, 16, 19, 16, 35, 36, 37}},
        {"an end before its start goes back to row 0",
         {6, 6},
         {},
         {{0, 4, 1, e6(0x60)}, {0, 2, 1, e6(0x61)}, {0, 5, 2, fx(11, 0x00)}},
         {0, 1, 2, 0, 1, 2, 3, 4, 5}},
        {"a loop start kept into the next pattern",
         {6, 6, 6},
         {},
         {{0, 2, 1, e6(0x60)}, {0, 4, 2, fx(13, 0x00)}, {1, 3, 1, e6(0x61)}},
         {0, 1, 2, 3, 4, 16, 17, 18, 19, 18, 19, 20, 21, 32, 33, 34, 35, 36, 37}},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = marked_rows(c.patterns, 3);
        if (!c.orders.empty()) song.orders = c.orders;
        for (const auto& [pattern, row, track, cell] : c.cells) {
            song.patterns[static_cast<size_t>(pattern)].at(row, track) = cell;
        }
        const int rows = static_cast<int>(c.rows.size());
        EXPECT_EQ(rows_played(song, c.name, rows), c.rows) << c.name;
        EXPECT_EQ(pass_ms(song), int64_t{rows} * 3 * tick_frames * 1000 / 44100) << c.name;
    }
}

// E6x going back beside EEx (EE0 too, on either side) lands on the row after the loop's start;
// an EEx on the loop's start row, or one beside a loop that is done, moves nothing.
TEST(Ft2Rules, PatternLoopBesidePatternDelay) {
    auto fx = [](uint8_t effect, uint8_t param) { return NoteCell{0, 0, 0, effect, param}; };
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, NoteCell>> cells;  // pattern 0: row, track, cell
        std::vector<int> rows;  // a row delayed by EEx is heard for 1 + x rows' time
    };
    const Case cases[] = {
        {"E61 and EE1",
         {{1, 1, fx(14, 0x60)}, {3, 1, fx(14, 0x61)}, {3, 2, fx(14, 0xE1)}},
         {0, 1, 2, 3, 3, 2, 3, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"EE1 and E61",
         {{1, 2, fx(14, 0x60)}, {3, 2, fx(14, 0x61)}, {3, 1, fx(14, 0xE1)}},
         {0, 1, 2, 3, 3, 2, 3, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"E61 and EE2",
         {{1, 1, fx(14, 0x60)}, {3, 1, fx(14, 0x61)}, {3, 2, fx(14, 0xE2)}},
         {0, 1, 2, 3, 3, 3, 2, 3, 3, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"E61 and EE0",
         {{1, 1, fx(14, 0x60)}, {3, 1, fx(14, 0x61)}, {3, 2, fx(14, 0xE0)}},
         {0, 1, 2, 3, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"EE1 on the loop's start",
         {{3, 1, fx(14, 0x60)}, {3, 2, fx(14, 0xE1)}, {4, 1, fx(14, 0x61)}},
         {0, 1, 2, 3, 3, 4, 3, 3, 4, 5, 16, 17, 18, 19, 20, 21}},
        {"E61, EE1 and D02",
         {{1, 1, fx(14, 0x60)}, {3, 1, fx(14, 0x61)}, {3, 2, fx(14, 0xE1)}, {3, 0, fx(13, 0x02)}},
         {0, 1, 2, 3, 3, 2, 3, 3, 18, 19, 20, 21}},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = marked_rows({6, 6}, 3);
        for (const auto& [row, track, cell] : c.cells) {
            NoteCell& at = song.patterns[0].at(row, track);
            at.effect = cell.effect;  // track 0 keeps its note
            at.param = cell.param;
        }
        const int rows = static_cast<int>(c.rows.size());
        EXPECT_EQ(rows_played(song, c.name, rows), c.rows) << c.name;
        EXPECT_EQ(pass_ms(song), int64_t{rows} * 3 * tick_frames * 1000 / 44100) << c.name;
    }
}

// Two loop ends on one track with one start go round for ever (the second end starts the count
// again after the first has ended it). The song's pass ends where a row comes again with no loop
// going round (row 4, after 12 rows), and each pass after it is the 5 rows that come back: three
// passes are 22 rows round the loop. A seek into the second pass lands where playback is.
TEST(Ft2Rules, PatternLoopForEver) {
    xmwriter::Song song = marked_rows({8, 6}, 3);
    song.patterns[0].at(1, 1) = {0, 0, 0, 14, 0x60};
    song.patterns[0].at(3, 1) = {0, 0, 0, 14, 0x61};
    song.patterns[0].at(5, 1) = {0, 0, 0, 14, 0x61};
    std::vector<int> expected = {0, 1, 2, 3};
    while (expected.size() < 22) expected.push_back(static_cast<int>(expected.size() - 4) % 5 + 1);
    EXPECT_EQ(pass_ms(song), int64_t{12} * 3 * tick_frames * 1000 / 44100);
    EXPECT_EQ(rows_played(song, "E61 twice", 40, 2), expected);
    const int64_t row_ms = 3 * tick_frames * 1000 / 44100;
    EXPECT_EQ(rows_played(song, "E61 twice", 7, 2, 15 * row_ms),
              std::vector<int>(expected.begin() + 15, expected.end()));
}

// An order naming a pattern the file does not hold is passed over, wherever it stands (the
// greeting's rules play 64 empty rows there).
TEST(Ft2Rules, OrdersNamingMissingPatternsArePassedOver) {
    struct Case {
        const char* name;
        std::vector<uint8_t> orders;  // the file holds patterns 0 and 1
        int missing;                  // orders naming a missing pattern
    };
    const Case cases[] = {
        {"in the middle", {0, 5, 1}, 1},
        {"first", {5, 0, 1}, 1},
        {"last", {0, 1, 5}, 1},
        {"the pattern after the last held", {0, 2, 1}, 1},
        {"two in a row", {0, 7, 9, 1}, 2},
    };
    const std::vector<int> rows = {0, 1, 2, 3, 16, 17, 18, 19};
    const int64_t row_ms = 3 * tick_frames * 1000 / 44100;
    for (const Case& c : cases) {
        xmwriter::Song song = marked_rows({4, 4}, 3);
        song.orders = c.orders;
        EXPECT_EQ(rows_played(song, c.name, 8), rows) << c.name;
        EXPECT_EQ(pass_ms(song), 8 * row_ms) << c.name;
        EXPECT_EQ(pass_ms(song, YOLKA_RULES_GREETING), (8 + 64 * c.missing) * row_ms) << c.name;
    }
}

// The row each tick plays, told apart by its pitch (-1: silence).
std::vector<int> ticks_played(const xmwriter::Song& song, const std::string& name, int ticks) {
    const Sides s = measure(bytes_of(name, song), ticks, 0);
    std::vector<int> out;
    for (const double p : s.pitch) {
        const double hz = p * 44100.0 / tick_frames / 2;
        out.push_back(
            p == 0 ? -1 : static_cast<int>(std::lround(49 + 12 * std::log2(hz * 16 / 8363))) - 25);
    }
    return out;
}

// EEx counts rows of the row's final speed, an Fxx to its right too; of two EEx on a row the
// last one counts; F00 sets no speed.
TEST(Ft2Rules, RowLengthsBySpeedAndPatternDelay) {
    struct Case {
        const char* name;
        uint8_t track1, track2;  // EEx, Fxx or nothing on row 2, as effect 14, 15 or 0
        uint8_t param1, param2;
        int delayed_ticks;  // row 2's length
        int speed_after;
    };
    const Case cases[] = {
        {"EE1, then F06", 14, 15, 0xE1, 0x06, 12, 6},
        {"F06, then EE1", 15, 14, 0x06, 0xE1, 12, 6},
        {"EE1, then EE3", 14, 14, 0xE1, 0xE3, 12, 3},
        {"EE3, then EE1", 14, 14, 0xE3, 0xE1, 6, 3},
        {"F00", 15, 0, 0x00, 0x00, 3, 3},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = marked_rows({6}, 3);
        song.patterns[0].at(2, 1) = {0, 0, 0, c.track1, c.param1};
        song.patterns[0].at(2, 2) = {0, 0, 0, c.track2, c.param2};
        std::vector<int> expected;  // the row of each tick; -2 on a row's first (a note's ramp)
        for (int row = 0; row < 6; ++row) {
            const int ticks = row < 2 ? 3 : row == 2 ? c.delayed_ticks : c.speed_after;
            expected.push_back(-2);
            expected.insert(expected.end(), static_cast<size_t>(ticks - 1), row);
        }
        const int ticks = static_cast<int>(expected.size());
        std::vector<int> heard = ticks_played(song, c.name, ticks);
        ASSERT_EQ(heard.size(), expected.size()) << c.name;
        for (int t = 0; t < ticks; ++t) {
            if (expected[static_cast<size_t>(t)] == -2) heard[static_cast<size_t>(t)] = -2;
        }
        EXPECT_EQ(heard, expected) << c.name;
        EXPECT_EQ(pass_ms(song), int64_t{ticks} * tick_frames * 1000 / 44100) << c.name;
    }
}

// EDx counts the ticks of its row, pattern delay included: a delay past the speed starts no
// note (the old one plays on), unless EEx makes the row long enough.
TEST(Ft2Rules, NoteDelayAndPatternDelay) {
    struct Case {
        const char* name;
        NoteCell delayed;                           // track 0, row 2: row 2's own note, delayed
        NoteCell beside;                            // track 1, row 2
        std::vector<std::pair<int, int>> expected;  // tick, row heard (at speed 3)
    };
    const Case cases[] = {
        {"ED2 under EE1",
         {27, 1, 0, 14, 0xD2},
         {0, 0, 0, 14, 0xE1},
         {{7, 1}, {9, 2}, {10, 2}, {11, 2}, {13, 3}}},
        {"ED5 at speed 3", {27, 1, 0, 14, 0xD5}, {}, {{7, 1}, {8, 1}, {10, 3}}},
        {"ED5 under EE1",
         {27, 1, 0, 14, 0xD5},
         {0, 0, 0, 14, 0xE1},
         {{7, 1}, {9, 1}, {10, 1}, {11, 2}, {13, 3}}},
    };
    for (const Case& c : cases) {
        xmwriter::Song song = marked_rows({6}, 3);
        song.patterns[0].at(2, 0) = c.delayed;
        song.patterns[0].at(2, 1) = c.beside;
        const std::vector<int> heard = ticks_played(song, c.name, 18);
        ASSERT_EQ(heard.size(), 18u) << c.name;
        for (const auto& [tick, row] : c.expected)
            EXPECT_EQ(heard[tick], row) << c.name << ", tick " << tick;
    }
}

// Pxy slides the pan by 4 a tick for each step of x (right) or y (left), on the later ticks,
// P00 going on with the last; the volume column's pan slides (Rx, Lx) move alike.
TEST(Ft2Rules, PanSlideSpeedAndMemory) {
    xmwriter::Song song = song_of(14);
    auto& p = song.patterns[0];
    p.at(0, 0) = {49, 1, 0, 8, 0x80};
    p.at(1, 0) = {0, 0, 0, 25, 0x10};
    p.at(3, 0) = {0, 0, 0, 25, 0x00};
    p.at(5, 0) = {0, 0, 0, 25, 0x02};
    p.at(7, 0) = {0, 0, 0, 25, 0x00};
    p.at(9, 0) = {0, 0, 0xE1, 0, 0};
    p.at(11, 0) = {0, 0, 0xD2, 0, 0};
    const Sides s = measure(bytes_of("pan slides", song), 14 * 6, 0);
    ASSERT_EQ(s.left.size(), 84u);
    // The pan on the rows between the slides, from each side's share of the power (within the
    // steps of the sides' gains).
    const std::pair<int, double> held[] = {{2, 148}, {4, 168},  {6, 128},
                                           {8, 88},  {10, 108}, {12, 68}};
    for (const auto& [row, pan] : held) {
        for (int t = row * 6 + 1; t < row * 6 + 6; ++t) {
            const double l = s.left[t] * s.left[t], r = s.right[t] * s.right[t];
            ASSERT_GT(l + r, 1e5) << "tick " << t;
            EXPECT_NEAR(256 * r / (l + r), pan, 1.5) << "row " << row << ", tick " << t;
        }
    }
}

// With E3x's glissando on, tone portamento is heard in the notes of the sample's scale (at its
// finetune): each tick, the slide's pitch raised to the nearest note at or above it, up or down.
TEST(Ft2Rules, GlissandoRoundsUpOntoTheScale) {
    for (const uint16_t flags : {1, 0}) {
        xmwriter::Song song = song_of(7, 12);
        song.flags = flags;
        song.instruments[0].samples[0] = square(16);
        song.instruments[0].samples[0].finetune = 40;
        auto& p = song.patterns[0];
        for (int track = 0; track < 2; ++track) {
            p.at(0, track) = {49, 1, 0, 0, 0};
            p.at(1, track) = {61, 0, 0, 3, 0x03};
            p.at(4, track) = {49, 0, 0, 3, 0x03};
            for (const int row : {2, 3, 5, 6}) p.at(row, track) = {0, 0, 0, 3, 0};
        }
        p.at(0, 0).effect = 14;
        p.at(0, 0).param = 0x31;
        const std::string name = "glissando, flags " + std::to_string(flags);
        const std::vector<uint8_t> bytes = bytes_of(name, song);
        const Sides rule = measure(bytes, 7 * 12, 0);
        const Sides plain = measure(bytes, 7 * 12, 1);
        ASSERT_EQ(rule.pitch.size(), 84u);
        ASSERT_EQ(plain.pitch.size(), 84u);
        const double note = plain.pitch[1];              // C-4 at the finetune
        ASSERT_GT(plain.pitch[47], note * 1.2) << name;  // it slides
        int between = 0;                                 // ticks where the slide is off the scale
        for (int t = 13; t < 84; ++t) {
            const double steps = 12 * std::log2(rule.pitch[t] / note);
            EXPECT_NEAR(steps, std::round(steps), 0.02) << name << ", tick " << t;
            EXPECT_GE(rule.pitch[t], plain.pitch[t] * 0.999) << name << ", tick " << t;
            EXPECT_LT(rule.pitch[t], plain.pitch[t] * std::pow(2.0, 1.0 / 12)) << name;
            const double slide = 12 * std::log2(plain.pitch[t] / note);
            if (std::abs(slide - std::round(slide)) > 0.05) ++between;
        }
        EXPECT_GT(between, 30) << name;
    }
}

// An arpeggio on the rows after E5x steps at the finetune E5x gave the note, as it would at
// its sample's: E5F against a sample of finetune 112.
TEST(Ft2Rules, ArpeggioAfterE5xKeepsItsFinetune) {
    for (const uint16_t flags : {1, 0}) {
        xmwriter::Song song = song_of(4, 3);
        song.flags = flags;
        auto& tuned = song.add_instrument("tuned");
        tuned.samples.push_back(square());
        tuned.samples[0].finetune = 112;
        auto& p = song.patterns[0];
        p.at(0, 0) = {61, 1, 0, 14, 0x5F};
        p.at(0, 1) = {61, 2, 0, 0, 0};
        for (int row = 1; row < 3; ++row) p.at(row, 0) = p.at(row, 1) = {0, 0, 0, 0, 0x37};
        const std::string name = "arpeggio after E5F, flags " + std::to_string(flags);
        const std::vector<uint8_t> bytes = bytes_of(name, song);
        const Sides rule = measure(bytes, 9, 0);
        const Sides plain = measure(bytes, 9, 1);
        ASSERT_EQ(rule.pitch.size(), 9u);
        ASSERT_EQ(plain.pitch.size(), 9u);
        ASSERT_GT(plain.pitch[4], plain.pitch[3] * 1.15) << name;  // the steps are heard
        for (int t = 1; t < 9; ++t) {
            EXPECT_NEAR(rule.pitch[t], plain.pitch[t], 0.01 * plain.pitch[t])
                << name << ", tick " << t;
        }
    }
}

// E5x gives its row's note the finetune (x - 8) * 16, as a sample of that finetune plays it
// (to within a sixteenth of a semitone), and leaves the sample's own for the next note.
TEST(Ft2Rules, FinetuneFromE5x) {
    for (const uint16_t flags : {1, 0}) {
        const std::pair<uint8_t, int8_t> rows[] = {{0x5F, 112},  {0, 0},      {0x51, -112},
                                                   {0x50, -128}, {0x57, -16}, {0, 0}};
        xmwriter::Song song = song_of(6);
        song.flags = flags;
        song.instruments[0].samples[0] = square(16);
        auto& p = song.patterns[0];
        for (int row = 0; row < 6; ++row) {
            const auto [param, finetune] = rows[row];
            auto& plain = song.add_instrument("tuned");
            plain.samples.push_back(square(16));
            plain.samples[0].finetune = finetune;
            p.at(row, 0) = {49, 1, 0, static_cast<uint8_t>(param != 0 ? 14 : 0), param};
            p.at(row, 1) = {49, static_cast<uint8_t>(2 + row), 0, 0, 0};
        }
        const std::string name = "E5x, flags " + std::to_string(flags);
        const std::vector<uint8_t> bytes = bytes_of(name, song);
        const Sides rule = measure(bytes, 36, 0);
        const Sides plain = measure(bytes, 36, 1);
        ASSERT_EQ(rule.pitch.size(), 36u);
        ASSERT_EQ(plain.pitch.size(), 36u);
        for (int t = 0; t < 36; ++t) {
            if (t % 6 == 0) continue;  // the note starting
            EXPECT_NEAR(rule.pitch[t], plain.pitch[t], 0.002 * plain.pitch[t])
                << name << ", tick " << t;
        }
        EXPECT_GT(plain.pitch[1], plain.pitch[7] * 1.04) << name;  // the finetunes are heard
    }
}

// The highest note: one that its sample's relative note takes past the 119th (from 0: 118)
// plays as the 119th, whatever the frequency table.
TEST(Ft2Rules, HighestNote) {
    for (const uint16_t flags : {1, 0}) {
        xmwriter::Song song = song_of(4);
        song.flags = flags;
        song.instruments[0].samples[0].relative_note = 24;
        for (const int8_t relative : {22, 23}) {
            auto& plain = song.add_instrument("plain");
            plain.samples.push_back(square());
            plain.samples[0].relative_note = relative;
        }
        auto& p = song.patterns[0];
        const NoteCell rule[] = {{94, 1, 0, 0, 0}, {95, 1, 0, 0, 0}, {96, 1, 0, 0, 0}};
        const NoteCell same[] = {{96, 2, 0, 0, 0}, {96, 3, 0, 0, 0}, {96, 3, 0, 0, 0}};
        for (int row = 0; row < 3; ++row) {
            p.at(row, 0) = rule[row];
            p.at(row, 1) = same[row];
        }
        const std::string name = "highest note, flags " + std::to_string(flags);
        const std::vector<uint8_t> bytes = bytes_of(name, song);
        const Sides a = measure(bytes, 18, 0);
        const Sides b = measure(bytes, 18, 1);
        ASSERT_EQ(a.pitch.size(), 18u);
        ASSERT_EQ(b.pitch.size(), 18u);
        for (int t = 1; t < 18; ++t) {
            if (t % 6 == 0) continue;
            EXPECT_NEAR(a.pitch[t], b.pitch[t], 0.003 * b.pitch[t]) << name << ", tick " << t;
        }
        EXPECT_GT(b.pitch[7], b.pitch[1] * 1.02) << name;
    }
}

// 1xx on the linear table slides up to the period 1 (C-4's period less 4607: 2 ^ (4607 / 768)
// times C-4's pitch), and no further.
TEST(Ft2Rules, PortamentoUpToTheShortestPeriod) {
    xmwriter::Song song = song_of(4);
    song.instruments[0].samples[0] = square(64);
    auto& p = song.patterns[0];
    p.at(0, 0) = {49, 1, 0, 0, 0};
    for (int row = 1; row < 4; ++row) p.at(row, 0) = {0, 0, 0, 1, 0xFF};
    const Sides s = measure(bytes_of("1xx to the top", song), 24, 0);
    ASSERT_EQ(s.pitch.size(), 24u);
    const double top = s.pitch[3] * std::pow(2.0, 4607.0 / 768);
    for (int t = 14; t < 24; ++t) EXPECT_NEAR(s.pitch[t], top, 0.003 * top) << "tick " << t;
}

// 1xx on the Amiga table has no floor: C-4 (period 1712) slid by 1696 plays at the period 16,
// and 2x10 takes it back down; slid by 1712 it reaches 0, and the note stops for good.
TEST(Ft2Rules, AmigaPortamentoUpPastTheTop) {
    xmwriter::Song song = song_of(12, 5);
    song.flags = 0;
    auto& p = song.patterns[0];
    p.at(0, 0) = p.at(0, 1) = {49, 1, 0, 0, 0};
    p.at(1, 0) = {0, 0, 0, 1, 0x6B};
    p.at(1, 1) = {0, 0, 0, 1, 0x6A};
    for (int row = 2; row < 12; ++row) p.at(row, 0) = p.at(row, 1) = {0, 0, 0, 2, 0x10};
    const std::vector<uint8_t> bytes = bytes_of("amiga 1xx past the top", song);
    const Sides stopped = measure(bytes, 60, 0);
    const Sides slid = measure(bytes, 60, 1);
    ASSERT_EQ(stopped.left.size(), 60u);
    ASSERT_EQ(slid.left.size(), 60u);
    for (int t = 10; t < 60; ++t) EXPECT_LT(stopped.left[t], 1.0) << "tick " << t;
    for (int t = 1; t < 60; ++t) EXPECT_GT(slid.left[t], 500.0) << "tick " << t;
    // Row r >= 2, tick k >= 1: the period 16 + 64 * (4 * (r - 2) + k).
    for (int t = 25; t < 60; ++t) {
        const int period = 16 + 64 * (4 * (t / 5 - 2) + t % 5);
        const double want = slid.pitch[1] * 1712.0 / period;
        EXPECT_NEAR(slid.pitch[t], want, 0.01 * want) << "tick " << t;
    }
}

// 2xx on the linear table: the pitch falls to next to nothing, then, at the period 23040, comes
// round to 8 octaves above C-4's and falls again, every 24576 (32 octaves) of period alike. The
// rule's long wave against a wave 32 times shorter 5 octaves lower: after the wrap (row 3), 3
// octaves of slide on (row 5), and a whole round further (row 10).
TEST(Ft2Rules, LinearPeriodComesRound) {
    xmwriter::Song song = song_of(11, 9);
    song.instruments[0].samples[0] = square(1024);
    song.add_instrument("short").samples.push_back(square(32));
    auto& p = song.patterns[0];
    p.at(0, 0) = {1, 1, 0, 0, 0};                                          // the period 7680
    p.at(1, 0) = p.at(2, 0) = {0, 0, 0, 2, 0xF0};                          // 23040
    p.at(4, 0) = {0, 0, 0, 2, 0x60};                                       // 26112
    for (int row = 6; row < 10; ++row) p.at(row, 0) = {0, 0, 0, 2, 0xC0};  // 50688
    p.at(3, 1) = {85, 2, 0, 0, 0};
    p.at(5, 1) = p.at(10, 1) = {37, 2, 0, 0, 0};
    const std::vector<uint8_t> bytes = bytes_of("linear period comes round", song);
    const Sides rule = measure(bytes, 99, 0);
    const Sides plain = measure(bytes, 99, 1);
    ASSERT_EQ(rule.pitch.size(), 99u);
    ASSERT_EQ(plain.pitch.size(), 99u);
    for (int t = 20; t < 26; ++t) EXPECT_LE(rule.crossings[t], 1) << "tick " << t;
    for (const int row : {3, 5, 10}) {
        for (int t = row * 9 + 1; t < row * 9 + 9; ++t) {
            EXPECT_GT(plain.pitch[t], 1.0) << "tick " << t;
            EXPECT_NEAR(rule.pitch[t], plain.pitch[t], 0.01 * plain.pitch[t]) << "tick " << t;
        }
    }
}

// 9xx past the end of a forward loop (1024 + 3072 here) comes back by one loop length: 6912
// starts as 3840 does and 5120 as 2048; 7168 and beyond, past the loop still, play nothing.
// The wave's stretches have waves of different lengths, so that the pitch shows the place.
TEST(Ft2Rules, SampleOffsetPastAForwardLoop) {
    std::vector<int16_t> wave(8192);
    for (size_t i = 0; i < wave.size(); ++i) {
        const size_t half = i < 2048 ? 16 : i < 4096 ? 32 : i < 6144 ? 8 : 64;
        wave[i] = static_cast<int16_t>((i / half) % 2 == 0 ? 8000 : -8000);
    }
    xmwriter::Song song = song_of(5, 12);
    song.instruments[0].samples[0] =
        xmwriter::Sample::from_frames16(wave).with_loop(xmwriter::Loop::forward, 1024, 3072);
    auto& p = song.patterns[0];
    p.at(0, 0) = {73, 1, 0, 9, 0x1B};
    p.at(0, 1) = {73, 1, 0, 9, 0x0F};
    p.at(1, 0) = {73, 1, 0, 9, 0x14};
    p.at(1, 1) = {73, 1, 0, 9, 0x08};
    p.at(2, 0) = {97, 0, 0, 0, 0};  // silent before the notes that must stay silent
    p.at(3, 0) = {73, 1, 0, 9, 0x1C};
    p.at(4, 0) = {73, 1, 0, 9, 0x30};
    const std::vector<uint8_t> bytes = bytes_of("9xx past a forward loop", song);
    const Sides rule = measure(bytes, 60, 0);
    const Sides plain = measure(bytes, 60, 1);
    ASSERT_EQ(rule.pitch.size(), 60u);
    ASSERT_EQ(plain.pitch.size(), 60u);
    for (int t = 1; t < 24; ++t) {
        if (t == 12) continue;  // the ramp between the notes
        EXPECT_GT(rule.left[t], 500.0) << "tick " << t;
        EXPECT_NEAR(rule.pitch[t], plain.pitch[t], 0.01 * plain.pitch[t]) << "tick " << t;
    }
    for (int t = 37; t < 60; ++t) EXPECT_LT(rule.left[t], 1.0) << "tick " << t;
}

// A note its sample's relative note takes below C-0 plays as C-0, one taken past the 119th note
// as the 119th, either at the sample's finetune. The rule's note on track 0, the plain one on
// track 1, by both tables.
TEST(Ft2Rules, NotesPastTheLowestAndHighestPlayAsThem) {
    struct Case {
        const char* name;
        uint8_t note;
        int8_t relative, finetune;
        uint8_t plain_note;
        int8_t plain_relative;
        uint32_t wave;  // frames a cycle
    };
    const Case cases[] = {
        {"C-1, 13 semitones down", 13, -13, 0, 1, 0, 4},
        {"C-0, 24 semitones down", 1, -24, 0, 1, 0, 4},
        {"C#0, 2 semitones down, finetune -128", 2, -2, -128, 1, 0, 4},
        {"B-7, 36 semitones up", 96, 36, 0, 96, 23, 4096},
        {"B-7, 36 semitones up, finetune 127", 96, 36, 127, 96, 23, 4096},
        {"B-7, 36 semitones up, finetune -128", 96, 36, -128, 96, 23, 4096},
    };
    for (const uint16_t flags : {1, 0}) {
        for (const Case& c : cases) {
            xmwriter::Song song = song_of(4);
            song.flags = flags;
            song.instruments[0].samples[0] = square(c.wave);
            song.instruments[0].samples[0].relative_note = c.relative;
            song.instruments[0].samples[0].finetune = c.finetune;
            auto& plain = song.add_instrument("plain");
            plain.samples.push_back(square(c.wave));
            plain.samples[0].relative_note = c.plain_relative;
            plain.samples[0].finetune = c.finetune;
            song.patterns[0].at(0, 0) = {c.note, 1, 0, 0, 0};
            song.patterns[0].at(0, 1) = {c.plain_note, 2, 0, 0, 0};
            expect_alike(std::string(c.name) + ", flags " + std::to_string(flags), song, 4 * 6);
        }
    }
}

// Half-cycles a frame on the left output over frames `from` to `frames`, first crossing to last,
// with only `track` heard.
double half_cycles_a_frame(const std::vector<uint8_t>& bytes, int frames, int track, int from = 0) {
    Player p = load(bytes);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return 0;
    yolka_set_channel_mute(p.get(), 1 - track, 1);
    const std::vector<int16_t> out = render(p.get(), static_cast<size_t>(frames));
    double first = -1, last = -1;
    int n = 0;
    for (size_t i = 2 * static_cast<size_t>(from) + 2; i + 1 < out.size(); i += 2) {
        const double a = out[i], before = out[i - 2];
        if ((a < 0) == (before < 0)) continue;
        const double at = static_cast<double>(i / 2 - 1) + before / (before - a);
        if (first < 0) first = at;
        last = at;
        ++n;
    }
    return n > 1 ? (n - 1) / (last - first) : 0;
}

// The lowest notes sound at their frequency to a fraction of a hertz: C-0 on a wave of 4 frames
// at the very pitch of C-1 on one of 8 and of C-2 on one of 16 (whole hertz made C-0 a
// 1000th flat of them), by both tables.
TEST(Ft2Rules, LowestNotesKeepTheirOctaves) {
    struct Case {
        const char* name;
        uint8_t plain_note;
        uint32_t plain_wave;
        int8_t finetune;
    };
    const Case cases[] = {
        {"C-1", 13, 8, 0},
        {"C-2", 25, 16, 0},
        {"C-1, finetune 64", 13, 8, 64},
    };
    for (const uint16_t flags : {1, 0}) {
        for (const Case& c : cases) {
            xmwriter::Song song = song_of(16);
            song.flags = flags;
            song.instruments[0].samples[0] = square(4);
            song.instruments[0].samples[0].finetune = c.finetune;
            auto& plain = song.add_instrument("plain");
            plain.samples.push_back(square(c.plain_wave));
            plain.samples[0].finetune = c.finetune;
            song.patterns[0].at(0, 0) = {1, 1, 0, 0, 0};
            song.patterns[0].at(0, 1) = {c.plain_note, 2, 0, 0, 0};
            const std::string name = std::string(c.name) + ", flags " + std::to_string(flags);
            const std::vector<uint8_t> bytes = bytes_of(name, song);
            const double rule = half_cycles_a_frame(bytes, 60 * tick_frames, 0);
            const double plain_pitch = half_cycles_a_frame(bytes, 60 * tick_frames, 1);
            ASSERT_GT(plain_pitch, 0.001) << name;
            EXPECT_NEAR(rule / plain_pitch, 1.0, 1e-4) << name;
        }
    }
}

// 2xx on the Amiga table takes the period as far down as it goes: 448 steps of 4 * 107 from C-0
// (27392) make 8 times C-0's period, which sounds as C-0 does on a wave 8 times as long.
TEST(Ft2Rules, AmigaPortamentoDownFarBelowC0) {
    xmwriter::Song song = song_of(20, 29);
    song.flags = 0;
    song.instruments[0].samples[0] = square(2);
    song.add_instrument("plain").samples.push_back(square(16));
    auto& p = song.patterns[0];
    p.at(0, 0) = {1, 1, 0, 2, 107};
    for (int row = 1; row < 16; ++row) p.at(row, 0) = {0, 0, 0, 2, 107};
    p.at(0, 1) = {1, 2, 0, 0, 0};
    const std::vector<uint8_t> bytes = bytes_of("2xx far below C-0", song);
    constexpr int row_frames = 29 * tick_frames;
    const double rule = half_cycles_a_frame(bytes, 20 * row_frames, 0, 16 * row_frames);
    const double plain = half_cycles_a_frame(bytes, 20 * row_frames, 1, 16 * row_frames);
    ASSERT_GT(plain, 0.0005);
    EXPECT_NEAR(rule / plain, 1.0, 1e-3);
}

// The Amiga table's period of a real note (0: C-0) at a finetune: ProTracker's periods for the
// finetune's top four bits, scaled by octaves, and half way to the next step where its bit 3 is
// set, rounded down in C-0's octave before the octave's halving; the low three bits are not
// heard; past B's last step it holds. Periods as FastTracker 2 plays them, read off held notes.
TEST(Ft2Rules, AmigaPeriodsBetweenFinetuneSteps) {
    struct Case {
        int note, finetune;
        int32_t period;
    };
    const Case cases[] = {
        {48, -128, 1814}, {48, -96, 1788}, {48, -64, 1762}, {48, -35, 1743}, {48, -32, 1736},
        {48, -8, 1718},   {48, -1, 1718},  {48, 0, 1712},   {48, 1, 1712},   {48, 8, 1706},
        {48, 15, 1706},   {48, 58, 1670},  {48, 120, 1622}, {48, 127, 1622}, {50, -35, 1553},
        {50, 15, 1519},   {50, 58, 1487},  {50, 127, 1445}, {56, -1, 1081},  {56, 58, 1052},
        {56, 127, 1021},  {60, 0, 856},    {60, 8, 853},    {60, -1, 859},   {60, 127, 811},
        {61, 0, 808},     {72, -120, 451}, {72, -127, 453}, {71, 100, 434},  {71, 127, 431},
        {12, 8, 13648},   {12, 58, 13360},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yolka::ft2_amiga_period(c.note, c.finetune), c.period)
            << "note " << c.note << ", finetune " << c.finetune;
    }
}

// 9xx at or past the end of a ping-pong loop starts the note backward: from the offset's mirror
// image in the loop's end (2 * end - offset - 1) while that lies in the loop, from the loop's last
// frame beyond, also past the sample's end. The rule's ramp (256..768 looped) played backward from
// a place sounds as the ramp reversed, with the loop mirrored too, played forward from its image.
TEST(Ft2Rules, SampleOffsetPastAPingPongLoop) {
    constexpr int image = 1023;  // frame j of the reversed ramp is frame 1023 - j of the rule's
    const auto ramp = [](int i) { return static_cast<int16_t>((i - 512) * 40); };
    std::vector<int16_t> forward(768), reversed(image - 255);
    for (int i = 0; i < 768; ++i) forward[static_cast<size_t>(i)] = ramp(i);
    for (int j = 0; j < image - 255; ++j) reversed[static_cast<size_t>(j)] = ramp(image - j);
    struct Case {
        const char* name;
        uint8_t offset;  // 9xx on the rule's track
        uint8_t plain;   // 9xx on the reversed ramp: (1023 - the backward start) / 256
    };
    const Case cases[] = {
        {"on the loop's end", 0x03, 0x01},      // 768: from 767
        {"within a loop length", 0x04, 0x02},   // 1024: from 511
        {"one loop length past", 0x05, 0x01},   // 1280: from 767
        {"past the sample's end", 0x10, 0x01},  // 4096: from 767
    };
    for (const Case& c : cases) {
        xmwriter::Song song = song_of(8);
        song.instruments[0].samples[0] =
            xmwriter::Sample::from_frames16(forward).with_loop(xmwriter::Loop::ping_pong, 256, 512);
        song.add_instrument("reversed")
            .samples.push_back(xmwriter::Sample::from_frames16(reversed).with_loop(
                xmwriter::Loop::ping_pong, image - 768, 512));
        song.patterns[0].at(0, 0) = {49, 1, 0, 9, c.offset};
        song.patterns[0].at(0, 1) = {49, 2, 0, 9, c.plain};
        expect_sides_agree(c.name, song, 8 * 6);
    }
}

}  // namespace
