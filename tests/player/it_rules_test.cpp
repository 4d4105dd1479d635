// Impulse Tracker's rules that the field's test modules show, each on a small song of ours that
// checks itself: the rule on the left track, a plain equivalent on the right one (or a second
// song written out plainly), compared in windows of 10 ms so that ramps and phases do not count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "songwriter/it.h"
#include "yolka/yolka.h"

namespace {

using itwriter::Cell;
using itwriter::Instrument;
using itwriter::no_note;
using itwriter::no_volume;
using itwriter::note;
using itwriter::Sample;
using itwriter::Song;

constexpr size_t row_frames = 6 * 882;  // speed 6, tempo 125, 44100 Hz
constexpr size_t window = 441;

std::vector<int16_t> render(const Song& song, size_t rows) {
    const std::vector<uint8_t> bytes = itwriter::write_it(song);
    yolka_options options = {44100, 0};
    yolka_status status = YOLKA_OK;
    yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), &options, &status);
    std::vector<int16_t> out(rows * row_frames * 2, 0);
    if (p == nullptr) return {};
    out.resize(yolka_render_s16(p, out.data(), rows * row_frames) * 2);
    yolka_free(p);
    return out;
}

// RMS of one side (0 left, 1 right) in each window.
std::vector<double> levels(const std::vector<int16_t>& pcm, int side) {
    std::vector<double> out;
    for (size_t w = 0; (w + 1) * window * 2 <= pcm.size(); ++w) {
        double sum = 0;
        for (size_t i = w * window; i < (w + 1) * window; ++i) {
            const double x = pcm[2 * i + side];
            sum += x * x;
        }
        out.push_back(std::sqrt(sum / window));
    }
    return out;
}

// Two level curves agree window by window but for the windows where either changes (ramps).
void expect_same_levels(const std::vector<double>& a, const std::vector<double>& b,
                        const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    ASSERT_GT(a.size(), 10u) << what;
    int differ = 0;
    size_t first = 0;
    for (size_t w = 1; w + 1 < a.size(); ++w) {
        const bool steady = std::abs(a[w - 1] - a[w]) < 0.02 * a[w] + 20 &&
                            std::abs(a[w + 1] - a[w]) < 0.02 * a[w] + 20 &&
                            std::abs(b[w - 1] - b[w]) < 0.02 * b[w] + 20 &&
                            std::abs(b[w + 1] - b[w]) < 0.02 * b[w] + 20;
        if (steady && std::abs(a[w] - b[w]) > 0.03 * std::max(a[w], b[w]) + 30) {
            if (differ++ == 0) first = w;
        }
    }
    EXPECT_EQ(differ, 0) << what << ": first at window " << first << " (" << a[first] << " against "
                         << b[first] << ")";
}

double level_at(const std::vector<double>& l, double row) {
    return l.at(static_cast<size_t>(row * row_frames / window));
}

// Two tracks, the first hard left and the second hard right, a looped square as sample 1 (and
// instrument 1 in instrument mode).
Song two_sides(bool instruments, int rows = 32) {
    Song song;
    song.channels = 2;
    song.orders = {0};
    song.add_pattern(rows);
    song.channel_pan[0] = 0;
    song.channel_pan[1] = 64;
    Sample s = Sample::square("square", 32, 64, 64);
    s.loop = true;
    s.loop_end = s.frames();
    song.samples.push_back(s);
    if (instruments) {
        song.flags |= 0x04;
        song.instruments.push_back(Instrument::of_sample("square", 1));
    }
    return song;
}

Cell fx(char effect, uint8_t param, int16_t n = no_note, uint8_t instrument = 0,
        int16_t volume = no_volume) {
    return {n, instrument, volume, effect, param};
}

// SCx stops the note as ^^^ does (in sample and instrument mode): a volume command after it
// brings nothing back, a note does.
TEST(ItRules, NoteCutIsNotUndoneByAVolume) {
    for (const bool instruments : {false, true}) {
        Song song = two_sides(instruments);
        auto& p = song.patterns[0];
        for (int side = 0; side < 2; ++side) {
            p.at(0, side) = fx('S', 0xC2, note("C-5"), 1, 64);
            p.at(16, side) = {note("C-5"), 0, side == 0 ? no_volume : int16_t{40}};
        }
        p.at(8, 0) = {no_note, 0, 40};  // the rule: heard only once row 16's note starts
        const auto pcm = render(song, 24);
        const auto left = levels(pcm, 0);
        expect_same_levels(left, levels(pcm, 1), instruments ? "instrument mode" : "sample mode");
        EXPECT_EQ(level_at(left, 10), 0.0);
        EXPECT_GT(level_at(left, 18), 1000.0);
    }
}

// S77 pauses the volume envelope where it is (the note holds that level); S78 goes on from the
// same position.
TEST(ItRules, S77PausesTheVolumeEnvelopeAndS78Resumes) {
    Song song = two_sides(true);
    Instrument& ins = song.instruments[0];
    ins.volume.flags = 0x01;
    ins.volume.nodes = {{64, 0}, {0, 64}};  // one step down a tick
    auto& p = song.patterns[0];
    p.at(0, 0) = {note("C-5"), 1, 64};
    p.at(4, 0) = fx('S', 0x77);
    p.at(12, 0) = fx('S', 0x78);
    const auto left = levels(render(song, 24), 0);
    const double full = level_at(left, 0.1);
    // Held at the value of tick 23, 41; from tick 72 on it reads position 24 on: 40, 39, ...
    const double held = level_at(left, 6);
    EXPECT_NEAR(held, 41.0 / 64 * full, 0.02 * full);
    for (const double row : {5.0, 8.0, 11.5}) EXPECT_NEAR(level_at(left, row), held, 0.01 * held);
    EXPECT_NEAR(level_at(left, 13.0), 34.0 / 64 * full, 0.02 * full);  // tick 78
}

// With Old Effects, an instrument number alone or beside a note-off starts the playing note's
// envelopes again, as a new note would (on the right); beside the note-off the note stays held
// (its sustain loop holds, nothing fades). Without Old Effects the note-off releases it.
TEST(ItRules, OldEffectsInstrumentNumberRestartsTheEnvelopes) {
    struct Case {
        const char* name;
        bool old_effects;
        Cell row8_left, row8_right;
    };
    const Cell renote{note("C-5"), 1};
    const Cell off{itwriter::note_off, 0};
    const Case cases[] = {
        {"lone instrument", true, {no_note, 1}, renote},
        {"note-off and instrument", true, {itwriter::note_off, 1}, renote},
        {"note-off and instrument, new effects", false, {itwriter::note_off, 1}, off},
    };
    for (const Case& c : cases) {
        Song song = two_sides(true);
        if (c.old_effects) song.flags |= 0x10;
        Instrument& ins = song.instruments[0];
        ins.fadeout = 64;
        ins.volume.flags = 0x01 | 0x04;
        ins.volume.nodes = {{64, 0}, {32, 8}, {0, 100}};
        ins.volume.sustain_start = ins.volume.sustain_end = 1;  // holds at 32
        auto& p = song.patterns[0];
        p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
        p.at(8, 0) = c.row8_left;
        p.at(8, 1) = c.row8_right;
        const auto pcm = render(song, 20);
        expect_same_levels(levels(pcm, 0), levels(pcm, 1), c.name);
    }
}

// A volume-column slide beside a note delay waits for the delay: SD3 at speed 6 slides on ticks 4
// and 5 only (volume 20 to 30), as the plain volume 30 on the next row shows.
TEST(ItRules, VolumeColumnSlideWaitsForTheNoteDelay) {
    Song song = two_sides(false);
    auto& p = song.patterns[0];
    for (int side = 0; side < 2; ++side) p.at(2, side) = fx('S', 0xD3, note("C-5"), 1, 20);
    p.at(3, 0) = fx('S', 0xD3, no_note, 0, 85 + 5);  // slide up 5 a tick
    p.at(4, 1) = {no_note, 0, 30};
    const auto pcm = render(song, 10);
    const auto left = levels(pcm, 0);
    const auto right = levels(pcm, 1);
    for (const double row : {5.0, 7.0, 9.5}) {
        EXPECT_NEAR(level_at(left, row), level_at(right, row), 0.02 * level_at(right, row))
            << "row " << row;
    }
}

// A volume-column fine slide acts once on its row, however often SEx repeats the row: the same as
// setting the volume it reaches.
TEST(ItRules, VolumeColumnFineSlideOnceThroughRowRepeats) {
    Song song = two_sides(false, 16);
    auto& p = song.patterns[0];
    for (int side = 0; side < 2; ++side) p.at(0, side) = {note("C-5"), 1, 32};
    p.at(2, 0) = fx('S', 0xE3, no_note, 0, 65 + 9);  // fine up 9, the row played 4 times
    p.at(2, 1) = fx('S', 0xE3, no_note, 0, 41);
    const auto pcm = render(song, 16);
    expect_same_levels(levels(pcm, 0), levels(pcm, 1), "SE3");
}

// A pattern loop going back on a row with a break (either side of it) or with a jump to its left
// plays its passes first; the break or jump then leaves the pattern. The same as the passes
// written out.
TEST(ItRules, LoopBesideABreakOrAJumpPlaysFirst) {
    struct Case {
        const char* name;
        char effect;  // C00 or B01, to order 1
        int loop_track, other_track;
    };
    const Case cases[] = {{"break right of the loop", 'C', 1, 2},
                          {"break left of the loop", 'C', 2, 1},
                          {"jump left of the loop", 'B', 2, 1}};
    // Track 0 plays rows 0..1 of each pass hard left; order 1 plays a note hard right.
    const auto song_of = [](int rows) {
        Song s;
        s.channels = 3;
        s.orders = {0, 1};
        s.add_pattern(rows);
        s.add_pattern(16);
        s.channel_pan[0] = 0;
        s.channel_pan[1] = 64;
        s.channel_pan[2] = 64;
        Sample smp = Sample::square("square", 32, 64, 64);
        smp.loop = true;
        smp.loop_end = smp.frames();
        s.samples.push_back(smp);
        s.patterns[1].at(0, 1) = {note("G-5"), 1, 64};
        return s;
    };
    Song plain = song_of(8);
    for (const int at : {0, 4}) {
        plain.patterns[0].at(at, 0) = {note("C-5"), 1, 64};
        plain.patterns[0].at(at + 2, 0) = {itwriter::note_cut, 0};
    }
    const auto expected = render(plain, 20);
    for (const Case& c : cases) {
        Song song = song_of(16);
        auto& p = song.patterns[0];
        p.at(0, 0) = fx('S', 0xB0, note("C-5"), 1, 64);
        p.at(2, 0) = {itwriter::note_cut, 0};
        p.at(3, c.loop_track) = fx('S', 0xB1);
        p.at(3, c.other_track) = fx(c.effect, c.effect == 'B' ? 1 : 0);
        const auto pcm = render(song, 20);
        expect_same_levels(levels(pcm, 0), levels(expected, 0), c.name);
        expect_same_levels(levels(pcm, 1), levels(expected, 1), c.name);
    }
}

// Sign changes of one side in each window: the pitch, for square waves.
std::vector<int> crossings(const std::vector<int16_t>& pcm, int side) {
    std::vector<int> out;
    for (size_t w = 0; (w + 1) * window * 2 <= pcm.size(); ++w) {
        int n = 0;
        for (size_t i = w * window + 1; i < (w + 1) * window; ++i) {
            n += (pcm[2 * i + side] < 0) != (pcm[2 * (i - 1) + side] < 0);
        }
        out.push_back(n);
    }
    return out;
}

// Tone portamento to another sample (an instrument number beside it): without Compatible Gxx the
// new sample takes over at once, at the pitch playing, and the slide heads for the note at the
// new sample's C5 speed (an octave up here: G10 climbs five semitones on row 4 and stays there, as
// F-4 of the new sample on the right); with Compatible Gxx the old sample plays on, already at its
// target.
TEST(ItRules, TonePortamentoToAnotherSample) {
    for (const bool compatible : {false, true}) {
        for (const bool instruments : {false, true}) {
            Song song = two_sides(instruments);
            if (compatible) song.flags |= 0x20;
            Sample other = Sample::square("other", 32, 64, 32);  // half as loud
            other.loop = true;
            other.loop_end = other.frames();
            other.c5speed = 2 * 8363;
            song.samples.push_back(other);
            if (instruments) song.instruments.push_back(Instrument::of_sample("other", 2));
            auto& p = song.patterns[0];
            p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
            p.at(4, 0) = fx('G', 0x10, note("C-5"), 2);
            if (!compatible) p.at(5, 1) = {note("F-4"), 2, 64};
            const auto pcm = render(song, 16);
            const std::string what = std::string(compatible ? "compatible Gxx" : "plain Gxx") +
                                     (instruments ? ", instruments" : ", samples");
            const auto left = levels(pcm, 0);
            const auto right = levels(pcm, 1);
            const auto left_pitch = crossings(pcm, 0);
            const auto right_pitch = crossings(pcm, 1);
            for (const double row : {5.5, 8.0, 12.0, 15.5}) {
                EXPECT_NEAR(level_at(left, row), level_at(right, row), 0.03 * level_at(right, row))
                    << what << ", row " << row;
                const auto w = static_cast<size_t>(row * row_frames / window);
                EXPECT_NEAR(left_pitch.at(w), right_pitch.at(w), 1) << what << ", row " << row;
            }
        }
    }
}

// Tremolo acts on every tick of its rows, the first too, its position moving on each: R48 from
// row 2 (tick 12) at volume 64 is clamped through the sine's upper half, then dips to 64 - 16 at
// tick 24, the first tick of row 4 (where it used to leave the volume whole).
TEST(ItRules, TremoloOnFirstTicks) {
    Song song = two_sides(false, 16);
    auto& p = song.patterns[0];
    p.at(0, 0) = {note("C-5"), 1, 64};
    for (int r = 2; r < 8; ++r) p.at(r, 0) = fx('R', 0x48);
    const auto left = levels(render(song, 10), 0);
    const double full = level_at(left, 1);
    const auto at_tick = [&](int tick) { return level_at(left, (tick + 0.5) / 6.0); };
    EXPECT_NEAR(at_tick(18), full, 0.01 * full);                     // row 3's first tick, pos 24
    EXPECT_NEAR(at_tick(22), (64 - 11.3) / 64 * full, 0.02 * full);  // pos 40
    EXPECT_NEAR(at_tick(24), 48.0 / 64 * full, 0.02 * full);         // pos 48, row 4's first
    EXPECT_NEAR(at_tick(40), 48.0 / 64 * full, 0.02 * full);         // a period on
}

// Panbrello moves the pan on every tick of its rows (speed 4 through the sine's first quarter:
// 32 to 46 over rows 2 and 3), and the offset it reached holds on the rows after it, as a plain
// X to 46 shows, until a new note brings the track's own pan back.
TEST(ItRules, PanbrelloOffsetHoldsAfterItsRows) {
    Song song = two_sides(false, 16);
    song.channels = 1;
    song.patterns.clear();
    auto& p = song.add_pattern(16);
    song.channel_pan[0] = 32;
    p.at(0, 0) = {note("C-5"), 1, 64};
    p.at(2, 0) = p.at(3, 0) = fx('Y', 0x48);
    p.at(12, 0) = {note("C-5"), 1, 64};
    Song plain = song;
    plain.patterns[0].at(2, 0) = plain.patterns[0].at(3, 0) = Cell{};
    plain.patterns[0].at(4, 0) = fx('X', 46 * 4);
    plain.patterns[0].at(12, 0) = Cell{};
    const auto pcm = render(song, 16);
    const auto expected = render(plain, 16);
    ASSERT_EQ(pcm.size(), expected.size());
    for (int side = 0; side < 2; ++side) {
        const auto a = levels(pcm, side);
        const auto b = levels(expected, side);
        for (const double row : {5.0, 8.0, 11.5}) {
            EXPECT_NEAR(level_at(a, row), level_at(b, row), 0.02 * level_at(b, row))
                << "side " << side << ", row " << row;
        }
    }
    size_t differ = 0;
    for (size_t i = 13 * row_frames * 2; i < pcm.size(); i += 2) differ += pcm[i] != pcm[i + 1];
    EXPECT_EQ(differ, 0u);  // the new note: centred again
}

// An instrument number beside a tone portamento (to the note playing) starts the envelopes again
// with Compatible Gxx, as a new note does; without it the envelopes run on. Old Effects change
// neither.
TEST(ItRules, InstrumentNumberUnderTonePortamentoResetsEnvelopesWithCompatibleGxx) {
    for (const bool compatible : {false, true}) {
        for (const bool old_effects : {false, true}) {
            Song song = two_sides(true, 16);
            if (compatible) song.flags |= 0x20;
            if (old_effects) song.flags |= 0x10;
            Instrument& ins = song.instruments[0];
            ins.volume.flags = 0x01;
            ins.volume.nodes = {{64, 0}, {0, 64}};
            auto& p = song.patterns[0];
            p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
            p.at(4, 0) = fx('G', 0x10, note("C-5"), 1);
            if (compatible) p.at(4, 1) = {note("C-5"), 1};
            const auto pcm = render(song, 12);
            const auto left = levels(pcm, 0);
            expect_same_levels(left, levels(pcm, 1),
                               std::string(compatible ? "compatible Gxx" : "plain Gxx") +
                                   (old_effects ? ", old effects" : ""));
            EXPECT_GT(level_at(left, 6), 1000.0);
        }
    }
}

// An envelope's node is heard on its own tick: the position is read, then moves on. A step from
// 64 to 0 at tick 3 and back to 64 at tick 6 is loud on ticks 0 to 2, silent on 4 and 5, loud
// again on 6.
TEST(ItRules, EnvelopeNodeHeardOnItsTick) {
    Song song = two_sides(true, 4);
    Instrument& ins = song.instruments[0];
    ins.volume.flags = 0x01;
    ins.volume.nodes = {{64, 0}, {64, 2}, {0, 3}, {0, 5}, {64, 6}, {64, 100}};
    song.patterns[0].at(0, 0) = {note("C-5"), 1, 64};
    const auto left = levels(render(song, 2), 0);
    const auto late_in = [&](int tick) { return left.at(static_cast<size_t>(2 * tick + 1)); };
    const double full = late_in(1);
    ASSERT_GT(full, 1000.0);
    EXPECT_NEAR(late_in(2), full, 0.02 * full);
    EXPECT_EQ(late_in(4), 0.0);
    EXPECT_EQ(late_in(5), 0.0);
    EXPECT_NEAR(late_in(6), full, 0.02 * full);
}

// S79 and S7B pause the panning and pitch envelopes as S77 does the volume's: the pan or pitch of
// the last tick holds (it does not fall back to none), and S7A or S7C go on from the same place.
// From row 4 to row 12 the paused song holds tick 23's sound, then plays 48 ticks behind the
// song without the pause.
TEST(ItRules, S79AndS7BPauseThePanningAndPitchEnvelopes) {
    for (const bool pitch : {false, true}) {
        const auto song_of = [&](bool pause) {
            Song song = two_sides(true, 16);
            song.channels = 1;
            song.patterns.clear();
            song.add_pattern(16);
            song.channel_pan[0] = 32;
            Instrument& ins = song.instruments[0];
            itwriter::Envelope& e = pitch ? ins.pitch : ins.panning;
            e.flags = 0x01;
            e.nodes = pitch ? std::vector<itwriter::EnvelopeNode>{{0, 0}, {32, 100}}
                            : std::vector<itwriter::EnvelopeNode>{{-32, 0}, {32, 100}};
            auto& p = song.patterns[0];
            p.at(0, 0) = {note("C-5"), 1, 64};
            if (pause) {
                p.at(4, 0) = fx('S', pitch ? 0x7B : 0x79);
                p.at(12, 0) = fx('S', pitch ? 0x7C : 0x7A);
            }
            return song;
        };
        const auto paused = render(song_of(true), 16);
        const auto plain = render(song_of(false), 16);
        const char* what = pitch ? "pitch" : "panning";
        const auto pitch_of = [](const std::vector<int16_t>& pcm) {
            const auto c = crossings(pcm, 0);
            return std::vector<double>(c.begin(), c.end());
        };
        const auto left = pitch ? pitch_of(paused) : levels(paused, 0);
        const auto right = pitch ? pitch_of(paused) : levels(paused, 1);
        const auto left_plain = pitch ? pitch_of(plain) : levels(plain, 0);
        const auto right_plain = pitch ? pitch_of(plain) : levels(plain, 1);
        const double tolerance = pitch ? 1.0 : 60.0;
        // The second half of each tick, past the ramps.
        const auto late_in = [](const std::vector<double>& l, int tick) {
            return l.at(static_cast<size_t>(2 * tick + 1));
        };
        EXPECT_GT(std::abs(late_in(left_plain, 90) - late_in(left_plain, 23)), 4 * tolerance)
            << what << ": the envelope moves";
        for (int tick = 1; tick < 94; ++tick) {
            const int heard = tick < 24 ? tick : tick < 72 ? 23 : tick - 48;
            EXPECT_NEAR(late_in(left, tick), late_in(left_plain, heard), tolerance)
                << what << ", tick " << tick;
            EXPECT_NEAR(late_in(right, tick), late_in(right_plain, heard), tolerance)
                << what << ", tick " << tick;
        }
    }
}

// The pitch envelope moves in eighths of its unit (a 16th of a semitone), its value between
// nodes rounded to the nearest eighth, halves upwards, on every tick: a slope of an eighth every
// six ticks that starts three ticks late rising (two falling, where halves round towards it)
// steps on each row's first tick, as EF1 (or EE1) on every row of the right track does.
// Truncated to whole units it would not move at all; truncated to eighths, or halves rounded
// away from 0, it would step off the rows' starts.
TEST(ItRules, PitchEnvelopeMovesInEighthsRounded) {
    for (const int direction : {1, -1}) {
        const auto song_of = [&](bool envelope) {
            Song song = two_sides(true, 10);
            song.instruments.push_back(Instrument::of_sample("square", 1));
            if (envelope) {
                itwriter::Envelope& e = song.instruments[0].pitch;
                e.flags = 0x01;
                const uint16_t start = direction > 0 ? 3 : 2;
                e.nodes = {{0, 0},
                           {0, start},
                           {static_cast<int8_t>(direction), static_cast<uint16_t>(start + 48)}};
            }
            auto& p = song.patterns[0];
            p.at(0, 0) = {note("C-5"), 1, 64};
            p.at(0, 1) = {note("C-5"), 2, 64};
            for (int row = 1; row < 9; ++row) p.at(row, 1) = fx(direction > 0 ? 'F' : 'E', 0xF1);
            return song;
        };
        const auto pcm = render(song_of(true), 10);
        const auto flat = render(song_of(false), 10);
        const char* what = direction > 0 ? "rising" : "falling";
        ASSERT_EQ(pcm.size(), 10 * row_frames * 2) << what;
        int worst = 0;
        int moved = 0;
        for (size_t i = 0; i < pcm.size(); i += 2) {
            worst = std::max(worst, std::abs(pcm[i] - pcm[i + 1]));
            moved = std::max(moved, std::abs(pcm[i] - flat[i]));
        }
        EXPECT_LE(worst, 1) << what << ": the envelope's pitch against EFx's";
        EXPECT_GT(moved, 1000) << what << ": the envelope moves the pitch";
    }
}

// Tone portamento to another sample (without Compatible Gxx) starts the new sample from its
// beginning, its sustain loop held again even after a note-off; a later note-off lets it go, and
// it plays out to its end. The same as a new note of the new sample on the right, with the note-off
// on the same row. Two samples of a sustain loop over all of their 8192 frames and no other loop.
TEST(ItRules, SustainLoopUnderPortamentoToAnotherSample) {
    struct Case {
        const char* name;
        int off_row, porta_row;
    };
    const Case cases[] = {{"note-off, then portamento", 4, 5}, {"portamento, then note-off", 8, 4}};
    for (const bool instruments : {false, true}) {
        for (const Case& c : cases) {
            Song song = two_sides(instruments);
            song.samples.clear();
            song.instruments.clear();
            for (const int k : {0, 1}) {
                Sample smp = Sample::square(k == 0 ? "a" : "b", 32, 256, k == 0 ? 64 : 32);
                smp.loop = false;
                smp.loop_end = 0;
                smp.sustain = true;
                smp.sustain_end = smp.frames();
                song.samples.push_back(smp);
                if (instruments) {
                    song.instruments.push_back(
                        Instrument::of_sample(smp.name, static_cast<uint8_t>(k + 1)));
                }
            }
            auto& p = song.patterns[0];
            p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
            p.at(c.off_row, 0) = p.at(c.off_row, 1) = {itwriter::note_off, 0};
            p.at(c.porta_row, 0) = fx('G', 0x10, note("C-5"), 2);
            p.at(c.porta_row, 1) = {note("C-5"), 2};
            const auto pcm = render(song, 24);
            const std::string what =
                std::string(c.name) + (instruments ? ", instruments" : ", samples");
            const auto left = levels(pcm, 0);
            expect_same_levels(left, levels(pcm, 1), what);
            EXPECT_GT(level_at(left, 11.5), 1000.0) << what;
            if (c.off_row > c.porta_row) {
                EXPECT_EQ(level_at(left, 13), 0.0) << what;
            }
        }
    }
}

// A sustain loop behind the normal loop: while the note is held the sample plays through the
// normal loop's end into the sustain loop and stays there; a note-off sends it back into the
// normal loop (forward or ping-pong), where it goes on for good. Loud first half, quiet second
// half (the sustain loop), note-off on row 8.
TEST(ItRules, SustainLoopBehindTheNormalLoop) {
    for (const bool instruments : {false, true}) {
        for (const bool ping_pong : {false, true}) {
            Song song = two_sides(instruments);
            Sample& smp = song.samples[0];
            smp = Sample::square("square", 32, 256, 64);
            for (size_t i = 4096; i < smp.data.size(); ++i) smp.data[i] /= 2;
            smp.loop = true;
            smp.loop_start = 0;
            smp.loop_end = 4096;
            smp.ping_pong = ping_pong;
            smp.sustain = true;
            smp.sustain_start = 6144;
            smp.sustain_end = 8192;
            song.patterns[0].at(0, 0) = {note("C-5"), 1, 64};
            song.patterns[0].at(8, 0) = {itwriter::note_off, 0};
            const auto left = levels(render(song, 24), 0);
            const std::string what = std::string(ping_pong ? "ping-pong" : "forward") +
                                     (instruments ? ", instruments" : ", samples");
            const double full = level_at(left, 1);
            ASSERT_GT(full, 1000.0) << what;
            for (const double row : {5.0, 6.0, 7.5}) {
                EXPECT_NEAR(level_at(left, row), full / 2, 0.02 * full) << what << ", row " << row;
            }
            for (const double row : {9.0, 12.0, 16.0, 20.0, 23.5}) {
                EXPECT_NEAR(level_at(left, row), full, 0.02 * full) << what << ", row " << row;
            }
        }
    }
}

// An instrument whose keyboard plays C-5 on sample 1 (volume 64) and D-5 on sample 2 (volume 32):
// after a tone portamento from C-5 to D-5, a lone instrument number takes sample 2's volume though
// sample 1 plays on; an instrument number on the portamento row takes the volume of the sample
// that plays on (the new one without Compatible Gxx, the old one with it). On the right the same
// written plainly: a volume, or the new sample's note.
TEST(ItRules, LoneInstrumentAfterPortamentoTakesTheMappedSampleVolume) {
    struct Case {
        const char* name;
        bool compatible;
        uint8_t porta_instrument;
        Cell right4, right8;
    };
    const Cell slide = fx('G', 0xFF, note("D-5"));
    const Cell half{no_note, 0, 32};
    const Case cases[] = {
        {"portamento alone", false, 0, slide, half},
        {"portamento alone, compatible Gxx", true, 0, slide, half},
        {"instrument on the portamento", false, 1, {note("D-5"), 1}, {}},
        {"instrument on the portamento, compatible Gxx", true, 1, slide, half},
    };
    for (const Case& c : cases) {
        Song song = two_sides(true, 16);
        if (c.compatible) song.flags |= 0x20;
        song.samples[0].volume = 64;
        Sample other = Sample::square("other", 16, 128, 32);
        other.loop = true;
        other.loop_end = other.frames();
        other.volume = 32;
        song.samples.push_back(other);
        Instrument& ins = song.instruments[0];
        for (int n = note("D-5"); n < 120; ++n) ins.keyboard[static_cast<size_t>(n)][1] = 2;
        auto& p = song.patterns[0];
        p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
        p.at(4, 0) = fx('G', 0xFF, note("D-5"), c.porta_instrument);
        p.at(8, 0) = {no_note, 1};
        p.at(4, 1) = c.right4;
        p.at(8, 1) = c.right8;
        const auto pcm = render(song, 14);
        const auto left = levels(pcm, 0);
        expect_same_levels(left, levels(pcm, 1), c.name);
        EXPECT_LT(level_at(left, 12), 0.6 * level_at(left, 2)) << c.name;
    }
}

// An instrument swapped in beside a tone portamento gives the playing note its new-note action:
// the next note cuts it or sends it to the background as the new instrument says, as if the new
// instrument had played the note (on the right). Both instruments play the same sample.
TEST(ItRules, InstrumentSwapUnderPortamentoTakesItsNewNoteAction) {
    for (const uint8_t new_action : {uint8_t{0}, uint8_t{1}}) {  // cut, continue
        for (const bool compatible : {false, true}) {
            Song song = two_sides(true, 16);
            if (compatible) song.flags |= 0x20;
            Instrument swapped = Instrument::of_sample("swapped", 1);
            song.instruments[0].nna = new_action == 0 ? 1 : 0;
            swapped.nna = new_action;
            song.instruments.push_back(swapped);
            auto& p = song.patterns[0];
            p.at(0, 0) = {note("C-5"), 1, 64};
            p.at(0, 1) = {note("C-5"), 2, 64};
            p.at(4, 0) = fx('G', 0x10, note("C-5"), 2);
            p.at(8, 0) = p.at(8, 1) = {note("G-5"), 0, 64};
            const auto pcm = render(song, 14);
            const std::string what = std::string(new_action == 0 ? "cut" : "continue") +
                                     (compatible ? ", compatible Gxx" : "");
            const auto left = levels(pcm, 0);
            expect_same_levels(left, levels(pcm, 1), what);
            // Two notes sound on after a continue, one after a cut.
            EXPECT_GT(level_at(left, 11) / level_at(left, 6), new_action == 0 ? 0.95 : 1.3) << what;
            EXPECT_LT(level_at(left, 11) / level_at(left, 6), new_action == 0 ? 1.05 : 1.5) << what;
        }
    }
}

// A lone instrument number on a note that has stopped (played out, or cut by SCx) starts the last
// note named again at its own pitch, ending the portamento that was on its way there: C-5 sliding
// slowly toward C-6, stopped, then the instrument number alone plays C-6 (as on the right). After
// ^^^ it starts nothing.
TEST(ItRules, LoneInstrumentRestartsAStoppedNote) {
    struct Case {
        const char* name;
        bool one_shot;  // the sample plays out before row 4
        Cell stop;
        bool restarts;
    };
    const Case cases[] = {{"played out", true, {}, true},
                          {"SC0", false, fx('S', 0xC0), true},
                          {"note cut", false, {itwriter::note_cut, 0}, false}};
    for (const bool instruments : {false, true}) {
        for (const Case& c : cases) {
            Song song = two_sides(instruments, 16);
            Sample& smp = song.samples[0];
            smp = Sample::square("square", 32, c.one_shot ? 128 : 64, 64);
            smp.loop = !c.one_shot;
            smp.loop_end = c.one_shot ? 0 : smp.frames();
            auto& p = song.patterns[0];
            p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
            p.at(1, 0) = fx('G', 0x02, note("C-6"));
            p.at(2, 0) = fx('G', 0x00);
            p.at(1, 1) = fx('G', 0x02, note("C-6"));
            p.at(2, 1) = fx('G', 0x00);
            p.at(4, 0) = p.at(4, 1) = c.stop;
            p.at(8, 0) = {no_note, 1};
            if (c.restarts) p.at(8, 1) = {note("C-6"), 1};
            const auto pcm = render(song, 12);
            const std::string what = std::string(c.name) + (instruments ? ", instruments" : "");
            const auto left = levels(pcm, 0);
            const auto right = levels(pcm, 1);
            expect_same_levels(left, right, what);
            const auto left_pitch = crossings(pcm, 0);
            const auto right_pitch = crossings(pcm, 1);
            for (const double row : {8.5, 9.5}) {
                const auto w = static_cast<size_t>(row * row_frames / window);
                EXPECT_NEAR(left_pitch.at(w), right_pitch.at(w), 1) << what << ", row " << row;
            }
            if (c.restarts) {
                EXPECT_GT(level_at(left, 9), 1000.0) << what;
            } else {
                EXPECT_EQ(level_at(left, 9), 0.0) << what;
            }
        }
    }
}

// In sample mode a sample number alone naming another sample than the one playing starts the last
// note again on the named sample, after a tone portamento switched samples as without one (as the
// note written out on the right); naming the sample playing leaves the note alone. Sample 2 half
// as loud, an octave higher at C-5.
TEST(ItRules, LoneSampleNumberNamingAnotherSampleStartsIt) {
    struct Case {
        const char* name;
        bool portamento;  // row 4: G10 to C-5 with sample 2 (which takes over at once)
        uint8_t lone;     // row 8
        uint8_t heard;    // the sample playing from row 8
    };
    for (const Case& c : {Case{"back to sample 1 after a portamento", true, 1, 1},
                          Case{"sample 2 without a portamento", false, 2, 2},
                          Case{"sample 2, playing since the portamento", true, 2, 2}}) {
        Song song = two_sides(false, 16);
        Sample other = Sample::square("other", 32, 64, 32);
        other.loop = true;
        other.loop_end = other.frames();
        other.c5speed = 2 * 8363;
        song.samples.push_back(other);
        auto& p = song.patterns[0];
        p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
        if (c.portamento) p.at(4, 0) = p.at(4, 1) = fx('G', 0x10, note("C-5"), 2);
        p.at(8, 0) = {no_note, c.lone};
        const bool starts = !c.portamento || c.lone != 2;
        if (starts) p.at(8, 1) = {note("C-5"), c.lone};
        const auto pcm = render(song, 12);
        const auto left = levels(pcm, 0);
        expect_same_levels(left, levels(pcm, 1), c.name);
        const auto left_pitch = crossings(pcm, 0);
        const auto right_pitch = crossings(pcm, 1);
        for (const double row : {8.5, 10.0, 11.5}) {
            const auto w = static_cast<size_t>(row * row_frames / window);
            EXPECT_NEAR(left_pitch.at(w), right_pitch.at(w), 1) << c.name << ", row " << row;
        }
        // The named sample is heard: sample 1 at full level, sample 2 at half.
        const double full = level_at(left, 2);
        EXPECT_NEAR(level_at(left, 10), c.heard == 1 ? full : full / 2, 0.03 * full) << c.name;
    }
}

// The note a lone sample number starts again in sample mode plays its new sample from the
// beginning, whether the sample loops or not: an offset (Oxx) the note began with is not taken
// again, nor one beside the lone number. On the right the note written out without an offset;
// two rising ramps of a frame per output frame, so that any other start shows.
TEST(ItRules, LoneSampleNumberStartsItsSampleFromTheBeginning) {
    struct Case {
        const char* name;
        bool loop;
        uint8_t first_offset, lone_offset;  // Oxx on row 0 (both tracks) and beside the number
    };
    for (const Case& c :
         {Case{"one-shot, offset before", false, 0x40, 0},
          Case{"looped, offset before", true, 0x40, 0},
          Case{"one-shot, offset beside", false, 0, 0x40}, Case{"looped, no offset", true, 0, 0}}) {
        Song song = two_sides(false, 12);
        song.samples.clear();
        for (const int k : {0, 1}) {
            Sample ramp;
            ramp.name = k == 0 ? "a" : "b";
            ramp.sixteen_bit = true;
            ramp.c5speed = 44100;
            for (int i = 0; i < 65536; ++i) {
                ramp.data.push_back(static_cast<int16_t>(i / 4 - (k == 0 ? 16384 : 0)));
            }
            ramp.loop = c.loop;
            ramp.loop_end = 65536;
            song.samples.push_back(ramp);
        }
        auto& p = song.patterns[0];
        p.at(0, 0) = p.at(0, 1) = fx('O', c.first_offset, note("C-5"), 1, 64);
        p.at(4, 0) = fx(c.lone_offset != 0 ? 'O' : 0, c.lone_offset, no_note, 2);
        p.at(4, 1) = {note("C-5"), 2};
        const auto pcm = render(song, 8);
        ASSERT_EQ(pcm.size(), 8 * row_frames * 2) << c.name;
        int worst = 0;
        for (size_t i = 0; i < pcm.size(); i += 2) {
            worst = std::max(worst, std::abs(pcm[i] - pcm[i + 1]));
        }
        EXPECT_LE(worst, 1) << c.name;
        // Sample 2 is heard from its start: near 0, rising.
        const size_t at = 4 * row_frames + 1000;
        EXPECT_GT(pcm[2 * at], 0) << c.name;
        EXPECT_LT(pcm[2 * at], 200) << c.name;
    }
}

// A tone portamento after a note-off leaves the note released (its envelope goes on past the
// sustain loop to its end) unless an instrument number is beside it with Compatible Gxx: then the
// envelope starts again and holds at its sustain loop, as a new note does (on the right). Old
// Effects change nothing.
TEST(ItRules, KeyOffClearedByPortamentoOnlyWithInstrumentAndCompatibleGxx) {
    for (const bool compatible : {false, true}) {
        for (const bool with_instrument : {false, true}) {
            for (const bool old_effects : {false, true}) {
                Song song = two_sides(true, 20);
                if (compatible) song.flags |= 0x20;
                if (old_effects) song.flags |= 0x10;
                Instrument& ins = song.instruments[0];
                ins.fadeout = 16;
                ins.volume.flags = 0x01 | 0x04;
                ins.volume.nodes = {{64, 0}, {32, 4}, {32, 8}, {0, 40}};
                ins.volume.sustain_start = ins.volume.sustain_end = 1;
                auto& p = song.patterns[0];
                p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
                p.at(4, 0) = p.at(4, 1) = {itwriter::note_off, 0};
                p.at(6, 0) = fx('G', 0x10, note("C-5"), with_instrument ? 1 : 0);
                const bool cleared = compatible && with_instrument;
                if (cleared) p.at(6, 1) = {note("C-5"), 1};
                const auto pcm = render(song, 18);
                const std::string what = std::string(compatible ? "compatible Gxx" : "plain Gxx") +
                                         (with_instrument ? ", instrument" : "") +
                                         (old_effects ? ", old effects" : "");
                const auto left = levels(pcm, 0);
                expect_same_levels(left, levels(pcm, 1), what);
                if (cleared) {
                    EXPECT_GT(level_at(left, 16), 2000.0) << what;
                } else {
                    EXPECT_EQ(level_at(left, 16), 0.0) << what;
                }
            }
        }
    }
}

// Oxx beside a tone portamento (in the volume column) is carried out: the note plays on from the
// offset without starting again, as a new note from the offset does on the right. A one-shot
// sample, loud in its first 4096 frames and quiet after them; O10 jumps into the quiet part.
TEST(ItRules, OffsetBesideTonePortamento) {
    for (const bool instruments : {false, true}) {
        for (const bool compatible : {false, true}) {
            Song song = two_sides(instruments, 16);
            if (compatible) song.flags |= 0x20;
            Sample& smp = song.samples[0];
            smp = Sample::square("square", 32, 256, 64);
            for (size_t i = 4096; i < smp.data.size(); ++i) smp.data[i] /= 4;
            smp.loop = false;
            smp.loop_end = 0;
            auto& p = song.patterns[0];
            p.at(0, 0) = p.at(0, 1) = {note("C-5"), 1, 64};
            p.at(2, 0) = {note("C-5"), 0, 193 + 3, 'O', 0x10};
            p.at(2, 1) = fx('O', 0x10, note("C-5"), 1);
            const auto pcm = render(song, 10);
            const std::string what = std::string(instruments ? "instruments" : "samples") +
                                     (compatible ? ", compatible Gxx" : "");
            const auto left = levels(pcm, 0);
            expect_same_levels(left, levels(pcm, 1), what);
            EXPECT_LT(level_at(left, 2.5), 0.3 * level_at(left, 1)) << what;
            EXPECT_EQ(level_at(left, 7), 0.0) << what;
        }
    }
}

// A loop start (SB0) carries past the end of its pattern: an SB1 in the next pattern, with no SB0
// of its own, goes back to the row number SB0 named (row 4 here), as the passes written out show.
// Each row of the second pattern plays its own note.
TEST(ItRules, LoopStartCarriedPastThePatternEnd) {
    const auto song_of = [](int second_rows) {
        Song s;
        s.channels = 2;
        s.orders = {0, 1};
        s.add_pattern(8);
        s.add_pattern(second_rows);
        Sample smp = Sample::square("square", 32, 64, 64);
        smp.loop = true;
        smp.loop_end = smp.frames();
        s.samples.push_back(smp);
        return s;
    };
    const auto row_note = [](int row) {
        return Cell{static_cast<int16_t>(note("C-5") + 2 * row), 1, 64};
    };
    Song song = song_of(8);
    song.patterns[0].at(4, 1) = fx('S', 0xB0);
    for (int r = 0; r < 8; ++r) song.patterns[1].at(r, 0) = row_note(r);
    song.patterns[1].at(6, 1) = fx('S', 0xB1);
    Song plain = song_of(11);
    const int passes[] = {0, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7};
    for (int r = 0; r < 11; ++r) plain.patterns[1].at(r, 0) = row_note(passes[r]);
    const auto pcm = render(song, 22);
    const auto expected = render(plain, 22);
    ASSERT_EQ(pcm.size(), expected.size());
    ASSERT_EQ(pcm.size(), 19 * row_frames * 2);  // the song's end
    expect_same_levels(levels(pcm, 0), levels(expected, 0), "levels");
    const auto pitch = crossings(pcm, 0);
    const auto expected_pitch = crossings(expected, 0);
    for (size_t w = 0; w < pitch.size(); ++w) {
        EXPECT_NEAR(pitch[w], expected_pitch[w], 1) << "window " << w;
    }
}

// Qxy counts every tick, the rows' first ticks too, and starts the note again only while it still
// sounds. At speed 3, Q03 on rows 0 to 5 starts the note on each row's first tick, as a note on
// each row does on the right; a sample of 128 frames (shorter than a tick) plays once under Q01
// and then stays silent, as a single note does.
TEST(ItRules, RetriggerCountsFirstTicksAndLeavesAPlayedOutNote) {
    for (const bool instruments : {false, true}) {
        for (const bool short_note : {false, true}) {
            Song song = two_sides(instruments, 16);
            Sample& smp = song.samples[0];
            smp = Sample::square("square", 32, short_note ? 4 : 256, 16);
            for (size_t i = 0; i < 128; ++i) smp.data[i] = static_cast<int16_t>(smp.data[i] * 4);
            smp.loop = false;
            smp.loop_end = 0;
            auto& p = song.patterns[0];
            p.at(0, 0) = fx('Q', short_note ? 0x01 : 0x03, note("C-5"), 1, 64);
            p.at(0, 1) = fx('A', 3, note("C-5"), 1, 64);
            for (int r = 1; r < 6; ++r) {
                p.at(r, 0) = fx('Q', 0x00);
                if (!short_note) p.at(r, 1) = {note("C-5"), 1};
            }
            const auto pcm = render(song, 6);
            const std::string what = std::string(short_note ? "played out" : "speed 3") +
                                     (instruments ? ", instruments" : "");
            const auto left = levels(pcm, 0);
            expect_same_levels(left, levels(pcm, 1), what);
            // At speed 3 a row is 6 windows; the burst fills the first of them.
            for (int r = 1; r < 6; ++r) {
                const double burst = left.at(static_cast<size_t>(6 * r));
                if (short_note) {
                    EXPECT_EQ(burst, 0.0) << what << ", row " << r;
                } else {
                    EXPECT_GT(burst, 2.0 * left.at(static_cast<size_t>(6 * r + 3)))
                        << what << ", row " << r;
                }
            }
        }
    }
}

// Tremolo's three waves, R1F from volume 32: the sine (a quarter period in 16 ticks, up first),
// the ramp falling from the top, and the square at the top for half the period and then at the
// volume itself (64 and 0, not 64 and -64). The position moves 4 a tick after it is read, the
// first tick of each row too; with Old Effects the first tick reads it without moving it. The
// offset is the wave times 15 / 32. Checked in the second half of each tick, within two volume
// steps (the mix's own volume steps are finer than Impulse Tracker's).
TEST(ItRules, TremoloWaves) {
    for (const bool old_effects : {false, true}) {
        for (const int wave : {0, 1, 2}) {
            Song song = two_sides(false, 16);
            if (old_effects) song.flags |= 0x10;
            auto& p = song.patterns[0];
            p.at(0, 0) = fx('S', static_cast<uint8_t>(0x40 + wave), note("C-5"), 1, 32);
            for (int r = 1; r < 13; ++r) p.at(r, 0) = fx('R', 0x1F);
            const auto left = levels(render(song, 14), 0);
            const auto late_in = [&](int tick) {
                return left.at(static_cast<size_t>(2 * tick + 1));
            };
            const double base = late_in(4);
            ASSERT_GT(base, 500.0);
            // The position read on the k-th tick of the tremolo: 4 for each tick before it that
            // moved it (with Old Effects, not the rows' first ticks).
            const auto position = [&](int k) {
                return (4 * (old_effects ? k - (k + 5) / 6 : k)) & 255;
            };
            for (int k = 0; k < 72; ++k) {
                const int pos = position(k);
                const double value = wave == 0   ? 64 * std::sin(pos * 3.14159265358979 / 128)
                                     : wave == 1 ? 64 - pos / 2.0
                                                 : (pos < 128 ? 64 : 0);
                // The square's and ramp's jumps ramp over more than the half tick.
                if (wave != 0 && k != 0 && (pos == 0 || pos == 128) && position(k - 1) != pos) {
                    continue;
                }
                EXPECT_NEAR(32 * late_in(6 + k) / base, 32 + value * 15 / 32, 2.0)
                    << (old_effects ? "old effects, " : "") << "wave " << wave << ", tick " << k;
            }
        }
    }
}

// Vibrato (H48 on rows 1 to 8) goes up first; with Old Effects it goes down first and twice as
// deep. The pitch as sign changes a tick, for a square eight times above the usual C5 speed.
TEST(ItRules, VibratoOldEffectsGoesDownFirstTwiceAsDeep) {
    double swing[2] = {0, 0};
    for (const bool old_effects : {false, true}) {
        Song song = two_sides(false, 16);
        if (old_effects) song.flags |= 0x10;
        song.samples[0].c5speed = 8 * 8363;
        auto& p = song.patterns[0];
        p.at(0, 0) = {note("C-5"), 1, 64};
        for (int r = 1; r < 9; ++r) p.at(r, 0) = fx('H', 0x48);
        const auto c = crossings(render(song, 10), 0);
        const auto at_tick = [&](int tick) {
            return c.at(static_cast<size_t>(2 * tick)) + c.at(static_cast<size_t>(2 * tick + 1));
        };
        const double base = (at_tick(2) + at_tick(3) + at_tick(4) + at_tick(5)) / 4.0;
        int first_low = 1000, first_high = 0;
        double deviation = 0;
        for (int tick = 6; tick < 54; ++tick) {
            if (tick < 12) {
                first_low = std::min(first_low, at_tick(tick));
                first_high = std::max(first_high, at_tick(tick));
            }
            deviation += std::abs(at_tick(tick) - base);
        }
        const char* what = old_effects ? "old effects" : "new effects";
        if (old_effects) {
            EXPECT_LT(first_low, base - 2.5) << what;
            EXPECT_LE(first_high, base + 0.5) << what;
        } else {
            EXPECT_GT(first_high, base + 1.5) << what;
            EXPECT_GE(first_low, base - 0.5) << what;
        }
        swing[old_effects ? 1 : 0] = deviation;
    }
    EXPECT_GT(swing[1], 1.6 * swing[0]) << swing[1] << " against " << swing[0];
    EXPECT_LT(swing[1], 2.4 * swing[0]) << swing[1] << " against " << swing[0];
}

// A ping-pong loop turns half a frame before its end: a round trip of an 8-frame loop takes 15
// frames, the loop's last frame heard twice and its first once. A rising ramp played one frame a
// frame (C5 speed 44100 at C-5).
TEST(ItRules, PingPongLoopIsOneFrameShort) {
    Song song = two_sides(false, 4);
    Sample ramp;
    ramp.name = "ramp";
    ramp.sixteen_bit = true;
    for (int i = 0; i < 16; ++i) ramp.data.push_back(static_cast<int16_t>(i * 2000 - 15000));
    ramp.loop = true;
    ramp.ping_pong = true;
    ramp.loop_start = 4;
    ramp.loop_end = 12;
    ramp.c5speed = 44100;
    song.samples = {ramp};
    song.patterns[0].at(0, 0) = {note("C-5"), 1, 64};
    const auto pcm = render(song, 1);
    const auto at = [&](size_t frame) { return pcm.at(2 * frame); };
    int repeats = 0;
    int shifted = 0;
    for (size_t i = 2000; i < 2300; ++i) {
        repeats += at(i) == at(i + 15);
        shifted += at(i) == at(i + 16);
    }
    EXPECT_EQ(repeats, 300);
    EXPECT_LT(shifted, 100);
    // One round trip from the loop's first frame (the lowest value): eight up, the top again,
    // then down without the first frame twice.
    size_t low = 2000;
    for (size_t i = 2000; i < 2015; ++i) low = at(i) < at(low) ? i : low;
    EXPECT_NE(at(low + 1), at(low));
    EXPECT_EQ(at(low + 7), at(low + 8));
    EXPECT_NE(at(low + 8), at(low + 9));
}

}  // namespace

// A voice's level at every mix volume, as the tracker computes it: the sample's and the
// instrument's global volumes make one of 0..64 (the instrument's halved first, both truncated);
// that, the note's volume, the channel's, the mix volume and the envelope make a whole number of
// 4096ths, and so is each side's share of them; the song's global volume scales that finely.
// The peaks of a 16-bit square of 32000 on a hard-left track and a centred one, as openmpt123
// plays them. Rounded to the mixer's 255 steps a quiet mix was up to a third off.
TEST(ItRules, VoiceLevelsAtEveryMixVolume) {
    struct Case {
        int mix, global, channel, note, sample, instrument, envelope, peak, centred;
    };
    const Case cases[] = {
        {128, 128, 64, 64, 64, 128, 64, 32000, 16000}, {128, 128, 64, 7, 64, 128, 64, 3500, 1750},
        {24, 128, 64, 64, 64, 128, 64, 6000, 3000},    {128, 128, 40, 7, 64, 128, 64, 2188, 1094},
        {24, 128, 40, 7, 64, 128, 64, 406, 203},       {24, 90, 40, 7, 64, 128, 64, 286, 143},
        {48, 77, 33, 17, 64, 128, 64, 987, 493},       {16, 100, 50, 30, 64, 128, 64, 1141, 568},
        {16, 128, 64, 3, 64, 128, 64, 188, 94},        {128, 128, 64, 64, 64, 77, 64, 19000, 9500},
        {128, 128, 64, 64, 63, 127, 64, 31000, 15500}, {128, 128, 64, 7, 37, 77, 64, 1148, 570},
        {128, 128, 64, 64, 33, 3, 64, 0, 0},           {24, 128, 40, 7, 37, 128, 64, 234, 117},
        {24, 128, 40, 7, 64, 90, 64, 281, 141},        {24, 128, 40, 7, 64, 128, 40, 250, 125},
    };
    for (const Case& c : cases) {
        const std::string what =
            "mix " + std::to_string(c.mix) + ", global " + std::to_string(c.global) + ", channel " +
            std::to_string(c.channel) + ", note " + std::to_string(c.note) + ", sample " +
            std::to_string(c.sample) + ", instrument " + std::to_string(c.instrument) +
            ", envelope " + std::to_string(c.envelope);
        for (const int pan : {0, 32}) {
            Song song = two_sides(true, 2);
            song.channels = 1;
            song.channel_pan[0] = static_cast<uint8_t>(pan);
            Sample square;
            square.name = "square";
            square.sixteen_bit = true;
            for (int i = 0; i < 64; ++i) square.data.push_back(i < 32 ? 32000 : -32000);
            square.loop = true;
            square.loop_end = 64;
            square.global_volume = static_cast<uint8_t>(c.sample);
            song.samples = {square};
            Instrument& ins = song.instruments[0];
            ins.global_volume = static_cast<uint8_t>(c.instrument);
            if (c.envelope != 64) {
                ins.volume.flags = 0x01;
                const auto level = static_cast<int8_t>(c.envelope);
                ins.volume.nodes = {{level, 0}, {level, 100}};
            }
            song.mix_volume = static_cast<uint8_t>(c.mix);
            song.global_volume = static_cast<uint8_t>(c.global);
            song.channel_volume[0] = static_cast<uint8_t>(c.channel);
            song.patterns[0].at(0, 0) = {note("C-5"), 1, static_cast<int16_t>(c.note)};
            const auto pcm = render(song, 2);
            ASSERT_EQ(pcm.size(), 2 * row_frames * 2) << what;
            int left = 0;
            int right = 0;
            for (size_t i = 2 * 2000; i < pcm.size(); i += 2) {
                left = std::max<int>(left, pcm[i]);
                right = std::max<int>(right, pcm[i + 1]);
            }
            if (pan == 0) {
                EXPECT_NEAR(left, c.peak, 1) << what;
                EXPECT_EQ(right, 0) << what;
            } else {
                EXPECT_NEAR(left, c.centred, 1) << what << ", centred";
                EXPECT_EQ(left, right) << what << ", centred";
            }
        }
    }
}
