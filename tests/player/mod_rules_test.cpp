// ProTracker's rules as the MOD replay plays them, and FastTracker 2's for the multi-channel
// forms: channel state read after every tick of small writer-made songs.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "format.h"
#include "mixer.h"
#include "mod_harness.h"
#include "mod_loader.h"
#include "mod_periods.h"

namespace {

using mod_harness::Play;
using modwriter::Cell;
using modwriter::period;
using Values = std::vector<int32_t>;

// A song whose track 0 plays `rows` from row 0, at speed 3 (F03 on track 3).
modwriter::Song track_song(const std::vector<Cell>& rows) {
    modwriter::Song song = mod_harness::basic_song();
    song.patterns[0].at(0, 3) = {0, 0, 0xF, 0x03};
    for (size_t r = 0; r < rows.size(); ++r) song.patterns[0].at(static_cast<int>(r), 0) = rows[r];
    return song;
}

struct Case {
    const char* name;
    std::vector<Cell> rows;
    Values expected;  // after every tick, speed 3
};

// A stored period becomes the nearest note, in ProTracker's three octaves and beyond them: each
// octave below and above its own, and a period between two notes the nearer (the lower on a tie).
TEST(ModRules, PeriodsToNotes) {
    struct Case {
        int period;
        int note;
    };
    const Case cases[] = {
        {1712, 25}, {906, 36}, {856, 37}, {453, 48},  {428, 49}, {113, 72}, {107, 73}, {57, 84},
        {53, 85},   {28, 96},  {1, 96},   {5000, 25}, {832, 37}, {831, 38}, {110, 72}, {109, 73},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yolka::mod_note_of_period(c.period), c.note) << "period " << c.period;
    }
}

TEST(ModRules, PeriodsTickByTick) {
    const uint16_t C2 = period("C-2"), D2 = period("D-2");
    const Case cases[] = {
        // 1xx, 2xx: no memory, a parameter of 0 slides nothing.
        {"1xx without memory", {{C2, 1, 1, 2}, {0, 0, 1, 0}}, {428, 426, 424, 424, 424, 424}},
        {"2xx without memory", {{C2, 1, 2, 3}, {0, 0, 2, 0}}, {428, 431, 434, 434, 434, 434}},
        // 3xx: its own memory; the note it aims at does not start.
        {"3xx keeps its speed",
         {{C2, 1, 0, 0}, {D2, 0, 3, 5}, {0, 0, 3, 0}},
         {428, 428, 428, 428, 423, 418, 418, 413, 408}},
        {"3xx stops at its target",
         {{C2, 1, 0, 0}, {D2, 0, 3, 40}},
         {428, 428, 428, 428, 388, 381}},
        // The limits 113..856.
        {"1xx at the top", {{period("B-3"), 1, 1, 5}}, {113, 113, 113}},
        {"1xx past the top", {{period("C#3"), 1, 1, 80}}, {202, 122, 113}},
        {"2xx at the bottom", {{period("C-1"), 1, 2, 5}}, {856, 856, 856}},
        {"E1x once, at tick 0",
         {{period("C-3"), 1, 0xE, 0x1F}, {0, 0, 0xE, 0x12}},
         {199, 199, 199, 197, 197, 197}},
        {"E1x stops at the top", {{period("A#3"), 1, 0xE, 0x1F}}, {113, 113, 113}},
        {"E2x stops at the bottom", {{period("C-1"), 1, 0xE, 0x2F}}, {856, 856, 856}},
        // 4xy: nothing heard on tick 0; x and y remembered apart.
        {"4xy from the second tick",
         {{C2, 1, 4, 0x48}, {0, 0, 4, 0x00}},
         {428, 428, 434, 428, 439, 442}},
        // 0xy: the note, then x, then y semitones up from ProTracker's table.
        {"0xy arpeggio", {{C2, 1, 0, 0x37}}, {428, 360, 285}},
        // E31: the tone portamento is heard in semitones of the finetune's table.
        {"E31 glissando", {{C2, 1, 0xE, 0x31}, {D2, 0, 3, 5}}, {428, 428, 428, 428, 404, 404}},
        // ED2: the old note sounds until tick 2; ED with a delay past the row never plays.
        {"ED2 note delay", {{C2, 1, 0, 0}, {D2, 1, 0xE, 0xD2}}, {428, 428, 428, 428, 428, 381}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play p(track_song(c.rows));
        ASSERT_EQ(p.outcome, yolka::LoadOutcome::ok);
        EXPECT_EQ(p.periods(static_cast<int>(c.expected.size())), c.expected);
    }
}

TEST(ModRules, VolumesTickByTick) {
    const uint16_t C2 = period("C-2");
    const Case cases[] = {
        // Axy: no memory; x wins when both are given.
        {"Axy without memory", {{C2, 2, 0xA, 0x02}, {0, 0, 0xA, 0x00}}, {40, 38, 36, 36, 36, 36}},
        {"Axy up wins", {{C2, 2, 0xA, 0x21}}, {40, 42, 44}},
        {"Axy stops at 0", {{C2, 2, 0xA, 0x0F}, {0, 0, 0xA, 0x0F}}, {40, 25, 10, 10, 0, 0}},
        {"Axy stops at 64", {{C2, 2, 0xA, 0xF0}}, {40, 55, 64}},
        {"Cxx at most 64", {{C2, 1, 0xC, 0x50}}, {64, 64, 64}},
        // A sample number without a note reloads the sample's volume.
        {"sample without a note",
         {{C2, 1, 0xC, 0x10}, {0, 2, 0, 0}, {0, 1, 0, 0}},
         {16, 16, 16, 40, 40, 40, 64, 64, 64}},
        // EAx/EBx: once at tick 0, no memory.
        {"EAx and EBx",
         {{C2, 2, 0xE, 0xA4}, {0, 0, 0xE, 0xB8}, {0, 0, 0xE, 0xA0}},
         {44, 44, 44, 36, 36, 36, 36, 36, 36}},
        // ECx cuts at tick x; EC0 at once.
        {"EC0", {{C2, 1, 0xE, 0xC0}}, {0, 0, 0}},
        {"EC2", {{C2, 1, 0xE, 0xC2}}, {64, 64, 0}},
        // 7xy: the volume swings from the second tick, the channel's own volume stays.
        {"7xy tremolo", {{C2, 2, 7, 0x88}, {0, 0, 0xC, 0x14}}, {40, 40, 62, 20, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play p(track_song(c.rows));
        ASSERT_EQ(p.outcome, yolka::LoadOutcome::ok);
        EXPECT_EQ(p.volumes(static_cast<int>(c.expected.size())), c.expected);
    }
}

// A note delayed to the row's end or past it (EDx, x at least the speed) plays on the next row's
// first tick when that row has no note, as if written there: with that row's sample number and
// effects. A note there plays instead.
TEST(ModRules, NoteDelayPastTheRowPlaysOnTheNextRow) {
    struct Late {
        const char* name;
        Cell delayed;    // row 1, after C-2 on row 0 (speed 3)
        Cell next;       // row 2
        int32_t period;  // heard on rows 1 and 2
        int32_t volume;
        int sample;  // the voice's on row 2
    };
    const uint16_t C2 = period("C-2"), D2 = period("D-2"), E2 = period("E-2");
    const Late cases[] = {
        {"ED7, an empty row", {D2, 1, 0xE, 0xD7}, {}, 381, 64, 1},
        {"ED3 at speed 3", {D2, 1, 0xE, 0xD3}, {}, 381, 64, 1},
        {"without a sample number", {D2, 0, 0xE, 0xD7}, {}, 381, 64, 1},
        {"beside C20", {D2, 1, 0xE, 0xD7}, {0, 0, 0xC, 0x20}, 381, 32, 1},
        {"with the next row's sample", {D2, 1, 0xE, 0xD7}, {0, 2, 0, 0}, 381, 40, 2},
        {"a note on the next row", {D2, 1, 0xE, 0xD7}, {E2, 1, 0, 0}, 339, 64, 1},
    };
    for (const Late& c : cases) {
        SCOPED_TRACE(c.name);
        Play p(track_song({{C2, 1, 0, 0}, c.delayed, c.next}));
        p.periods(3);
        const int first_voice = p.ch().voice->index;
        EXPECT_EQ(p.periods(3), (Values{428, 428, 428}));
        EXPECT_EQ(p.ch().voice->index, first_voice);  // nothing started on row 1
        EXPECT_EQ(p.periods(3), (Values{c.period, c.period, c.period}));
        EXPECT_NE(p.ch().voice->index, first_voice);
        EXPECT_EQ(p.ch().volume, c.volume);
        EXPECT_EQ(p.ch().voice->sample, p.song->instruments[c.sample - 1].samples[0]);
        // Played once: row 3 goes on with it.
        const int started = p.ch().voice->index;
        p.periods(3);
        EXPECT_EQ(p.ch().voice->index, started);
    }
}

// A sample number alone changes the volume at once but not the sound: unmixed, the voice plays
// the old sample until the next note starts the new one (the swap at the loop's end is below).
TEST(ModRules, SampleChangeWithoutANoteKeepsTheSoundingSample) {
    Play p(track_song({{period("C-2"), 1, 0, 0}, {0, 2, 0, 0}, {period("D-2"), 0, 0, 0}}));
    const uint32_t one = p.song->instruments[0].samples[0]->length;
    const uint32_t two = p.song->instruments[1].samples[0]->length;
    ASSERT_NE(one, two);
    p.periods(3);
    p.periods(3);
    EXPECT_EQ(p.ch().voice->sample->length, one);
    EXPECT_EQ(p.ch().sample->length, two);
    p.periods(1);
    EXPECT_EQ(p.ch().voice->sample->length, two);
    EXPECT_EQ(p.ch().volume, 40);
}

// A sample number without a note gives its volume at once and its sample where the sounding
// one (or its loop) ends, as ProTracker plays it: there the new sample plays its loop (an empty
// slot or a sample without a loop, nothing); a stopped voice stays stopped. E9x beside the number
// starts the sounding sample again at the new volume and calls the swap off. The voice is mixed
// tick by tick to get there.
TEST(ModRules, SampleNumberWithoutANoteSwapsTheSample) {
    struct Swap {
        const char* name;
        bool first_looped;         // sample 1 loops over its 512 frames, or plays them once
        uint8_t number;            // named alone on row 1 (3: an empty slot)
        uint8_t effect, param;     // beside it
        int32_t volume;            // heard from row 1 on
        int sample_after_the_end;  // the voice's sample then: 1, 2, or 0 for none
    };
    const Swap cases[] = {
        {"to sample 2 at the loop's end", true, 2, 0, 0, 40, 2},
        {"to an empty slot", true, 3, 0, 0, 0, 0},
        {"from a sample without a loop", false, 2, 0, 0, 40, 2},
        {"beside E91, sample 1 again", true, 2, 0xE, 0x91, 40, 1},
    };
    for (const Swap& c : cases) {
        SCOPED_TRACE(c.name);
        modwriter::Song song =
            track_song({{period("C-2"), 1, 0, 0}, {0, c.number, c.effect, c.param}});
        if (!c.first_looped) song.samples[0].loop_length = 0;
        Play p(song);
        Sample* one = p.song->instruments[0].samples[0];
        Sample* two = p.song->instruments[1].samples[0];
        std::vector<float> buffer(2 * 4096);
        const auto tick = [&] {
            p.tick();
            yolka::mix_voices(*p.engine, buffer.data(), p.song->samples_per_tick);
        };
        for (int i = 0; i < 3; ++i) tick();
        ASSERT_EQ(p.ch().voice->sample, one);
        const int first_voice = p.ch().voice->index;
        p.tick();  // row 1: the volume at once
        EXPECT_EQ(p.ch().volume, c.volume);
        EXPECT_EQ(p.ch().voice->sample, one);
        // E91 started it again (on the partner voice).
        EXPECT_EQ(p.ch().voice->index != first_voice, c.effect == 0xE);
        // Row 0 left the voice 497.2 of its 512 frames in (8287 Hz over 2646 output frames):
        // the sample ends 78.6 output frames into row 1.
        yolka::mix_voices(*p.engine, buffer.data(), 70);
        EXPECT_EQ(p.ch().voice->sample, one);
        yolka::mix_voices(*p.engine, buffer.data(), 20);
        const Sample* expected = c.sample_after_the_end == 2   ? two
                                 : c.sample_after_the_end == 1 ? one
                                                               : nullptr;
        EXPECT_EQ(p.ch().voice->sample, expected);
        // And so it stays.
        for (int i = 0; i < 12; ++i) {
            p.tick();
            yolka::mix_voices(*p.engine, buffer.data(), p.song->samples_per_tick);
        }
        EXPECT_EQ(p.ch().voice->sample, expected);
    }
    // A voice whose one-shot sample has ended stays silent; E93 beside the number plays the
    // ended sample again at the new volume, and so does the next note without a number.
    struct Ended {
        uint8_t effect, param;
        const Sample* (*heard)(const Module&);  // on row 4 and on row 5's note
    };
    const auto none = [](const Module&) -> const Sample* { return nullptr; };
    const auto first = [](const Module& m) -> const Sample* { return m.instruments[0].samples[0]; };
    const auto second = [](const Module& m) -> const Sample* {
        return m.instruments[1].samples[0];
    };
    for (const auto& [effect, param, on_row_4, on_row_5] :
         {std::tuple{0, 0, +none, +second}, std::tuple{0xE, 0x93, +first, +first}}) {
        SCOPED_TRACE(effect);
        modwriter::Song song =
            track_song({{period("C-2"), 1, 0, 0},
                        {},
                        {},
                        {},
                        {0, 2, static_cast<uint8_t>(effect), static_cast<uint8_t>(param)},
                        {period("C-2"), 0, 0, 0}});
        song.samples[0].loop_length = 0;
        Play p(song);
        std::vector<float> buffer(2 * 4096);
        for (int i = 0; i < 13; ++i) {
            p.tick();
            yolka::mix_voices(*p.engine, buffer.data(), p.song->samples_per_tick);
        }
        EXPECT_EQ(p.ch().volume, 40);
        EXPECT_EQ(p.ch().voice->sample, on_row_4(*p.song));
        for (int i = 0; i < 3; ++i) p.tick();
        EXPECT_EQ(p.ch().voice->sample, on_row_5(*p.song));
    }
}

// E9x starts the note again every x ticks; on a row without a note, tick 0 too. Every start on
// a sounding voice moves the channel to the partner voice, so the voice index tells them.
TEST(ModRules, RetriggerEveryXTicks) {
    struct Retrigger {
        const char* name;
        std::vector<Cell> rows;
        Values voices;  // the channel's voice after every tick, speed 6
    };
    const uint16_t C2 = period("C-2");
    const Retrigger cases[] = {
        {"E92 with a note", {{C2, 1, 0xE, 0x92}}, {0, 0, 32, 32, 0, 0}},
        {"E90 does nothing", {{C2, 1, 0xE, 0x90}}, {0, 0, 0, 0, 0, 0}},
        {"E93 without a note",
         {{C2, 1, 0, 0}, {0, 0, 0xE, 0x93}},
         {0, 0, 0, 0, 0, 0, 32, 32, 32, 0, 0, 0}},
        // EEx repeats the row's ticks without starting its note again.
        {"EE1 with a note", {{C2, 1, 0xE, 0xE1}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Retrigger& c : cases) {
        SCOPED_TRACE(c.name);
        modwriter::Song song = track_song(c.rows);
        song.patterns[0].at(0, 3) = {0, 0, 0xF, 0x06};
        Play p(song);
        EXPECT_EQ(p.record(static_cast<int>(c.voices.size()), [&] { return p.ch().voice->index; }),
                  c.voices);
    }
}

// Each repetition of a row that EEx holds starts as the row's first tick does, without its note:
// fine slides act again, Axy rests on that tick, and a note delay counts from it anew (as
// ProTracker plays it: EA4 on a row held three times raises the volume by 12).
TEST(ModRules, DelayedRowRepeatsItsFirstTick) {
    struct Repeat {
        const char* name;
        std::vector<Cell> rows;
        bool voices;      // record the voice's index, else the volume
        Values expected;  // after every tick of rows 0 and 1, speed 3
    };
    const uint16_t C2 = period("C-2");
    const Repeat cases[] = {
        {"EA4 on every repetition",
         {{C2, 1, 0xC, 0x20}, {0, 0, 0xE, 0xA4}},
         false,
         {32, 32, 32, 36, 36, 36, 40, 40, 40, 44, 44, 44}},
        {"A02 rests on every repetition's first tick",
         {{C2, 1, 0, 0}, {0, 0, 0xA, 0x02}},
         false,
         {64, 64, 64, 64, 62, 60, 60, 58, 56, 56, 54, 52}},
        {"ED1 starts the note on every repetition",
         {{0, 0, 0, 0}, {C2, 1, 0xE, 0xD1}},
         true,
         {0, 0, 0, 0, 0, 0, 0, 32, 32, 32, 0, 0}},
    };
    for (const Repeat& c : cases) {
        SCOPED_TRACE(c.name);
        modwriter::Song song = track_song(c.rows);
        song.patterns[0].at(1, 1) = {0, 0, 0xE, 0xE2};
        Play p(song);
        const int ticks = static_cast<int>(c.expected.size());
        if (c.voices) {
            EXPECT_EQ(p.record(ticks, [&] { return p.ch().voice->index; }), c.expected);
        } else {
            EXPECT_EQ(p.volumes(ticks), c.expected);
        }
    }
}

// The note's period comes from the finetune's table: the sample's, or E5x's on the note's row.
TEST(ModRules, Finetune) {
    struct Tuned {
        int8_t sample_finetune;
        Cell cell;
        int32_t period;
    };
    const uint16_t C2 = period("C-2");
    for (const Tuned& t :
         {Tuned{0, {C2, 1, 0, 0}, 428}, Tuned{-8, {C2, 1, 0, 0}, 453}, Tuned{7, {C2, 1, 0, 0}, 407},
          Tuned{-1, {C2, 1, 0, 0}, 431}, Tuned{0, {C2, 1, 0xE, 0x58}, 453},
          Tuned{-8, {C2, 1, 0xE, 0x50}, 428}, Tuned{0, {period("B-3"), 1, 0xE, 0x57}, 108}}) {
        SCOPED_TRACE(testing::Message() << int(t.sample_finetune) << " E" << std::hex
                                        << int(t.cell.effect) << int(t.cell.param));
        modwriter::Song song = track_song({t.cell});
        song.samples[0].finetune = t.sample_finetune;
        Play p(song);
        EXPECT_EQ(p.periods(1), Values{t.period});
        // The voice plays it at Paula's PAL clock over the period.
        EXPECT_EQ(p.ch().voice->frequency, 3546895 / t.period);
    }
}

// ProTracker's three octaves at each of its 16 finetunes: one held note a row, C-1..B-3 for
// every finetune in turn (a sample per finetune), each row starting at the table's period. The
// song is also the one the table was measured from (by its pitches, row by row).
TEST(ModRules, EveryFinetunesPeriodTable) {
    modwriter::Song song;
    song.orders = {};
    for (int ft = -8; ft < 8; ++ft) {
        modwriter::Sample s = modwriter::Sample::square("ft", 32);
        s.finetune = static_cast<int8_t>(ft);
        song.samples.push_back(s);
    }
    for (int row = 0; row < 16 * 36; ++row) {
        if (row % 64 == 0) {
            song.add_pattern();
            song.orders.push_back(static_cast<uint8_t>(row / 64));
        }
        const uint16_t stored = yolka::protracker_period(row % 36, 0);
        song.patterns.back().at(row % 64, 0) = {stored, static_cast<uint8_t>(row / 36 + 1), 0, 0};
    }
    song.patterns[0].at(0, 3) = {0, 0, 0xF, 0x10};
    Play p(song);
    for (int row = 0; row < 16 * 36; ++row) {
        const int finetune = row / 36 - 8;
        SCOPED_TRACE(testing::Message() << "note " << row % 36 << " finetune " << finetune);
        const Values seen = p.periods(16);
        ASSERT_EQ(seen.front(), yolka::protracker_period(row % 36, finetune));
        EXPECT_EQ(seen.back(), seen.front());
    }
    // Entries that rounding the equal-tempered period misses (note index, finetune, period):
    // finetune -8 is the note below at finetune 0; and the table's ends.
    for (const auto& [index, finetune, expected] :
         {std::tuple{9, -8, 538}, std::tuple{3, -8, 762}, std::tuple{17, -8, 339},
          std::tuple{6, -7, 636}, std::tuple{4, 1, 674}, std::tuple{9, 4, 495},
          std::tuple{0, -8, 907}, std::tuple{0, 7, 814}, std::tuple{35, -8, 120},
          std::tuple{35, 0, 113}}) {
        EXPECT_EQ(yolka::protracker_period(index, finetune), expected) << index << " " << finetune;
    }
}

// E5x without a note keeps the sounding pitch; the next note without a sample number plays at
// its finetune, one with a sample number at the sample's again (as ProTracker plays it).
TEST(ModRules, FinetuneWithoutANote) {
    const uint16_t C2 = period("C-2");
    Play p(track_song({{C2, 1, 0, 0}, {0, 0, 0xE, 0x58}, {C2, 0, 0, 0}, {C2, 1, 0, 0}}));
    EXPECT_EQ(p.periods(12), (Values{428, 428, 428, 428, 428, 428, 453, 453, 453, 428, 428, 428}));
    // A tone portamento after it slides to its note at that finetune, and stops there.
    for (const int finetune : {7, -8}) {
        SCOPED_TRACE(finetune);
        const auto e5x = static_cast<uint8_t>(0x50 | (finetune & 0x0F));
        Play q(track_song({{C2, 1, 0, 0},
                           {0, 0, 0xE, e5x},
                           {period("D-2"), 0, 3, 0x10},
                           {0, 0, 3, 0},
                           {0, 0, 3, 0}}));
        const int32_t target = yolka::protracker_period(14, finetune);
        EXPECT_EQ(q.periods(15).back(), target);
        EXPECT_EQ(q.ch().porta_target, 0);  // reached
    }
}

// An arpeggio past B-3 reads on beyond ProTracker's table: the first note above plays at period
// 0 (the sample holds still), the next ones wrap to C-1 and up.
TEST(ModRules, ArpeggioPastTheTableWraps) {
    constexpr int32_t zero = yolka::protracker_period_zero;
    Play p(track_song({{period("B-3"), 1, 0, 0x12}, {period("G-3"), 1, 0, 0x5C}}));
    EXPECT_EQ(p.periods(6), (Values{113, zero, 856, 143, zero, 604}));
}

// The Amiga's wiring: tracks 0 and 3 left, 1 and 2 right (255 is left in the voice's panning),
// for every form, also past the first four tracks.
TEST(ModRules, TracksPanHardLeftRightRightLeft) {
    Play four(mod_harness::basic_song());
    Play eight(mod_harness::basic_song("8CHN", 8));
    const int32_t expected[8] = {0, 255, 255, 0, 0, 255, 255, 0};
    for (int t = 0; t < 4; ++t) EXPECT_EQ(four.ch(t).track_pan, expected[t]) << t;
    for (int t = 0; t < 8; ++t) EXPECT_EQ(eight.ch(t).track_pan, expected[t]) << t;
}

// The loader's table for the multi-channel forms (module_*'s): the greeting's XM rules, periods in
// quarters, 1xx with memory. The library plays them by FastTracker 2's own rules (below).
TEST(ModRules, MultiChannelFormsPlayAsFastTracker2) {
    modwriter::Song song = mod_harness::basic_song("6CHN", 6);
    song.patterns[0].at(0, 3) = {0, 0, 0xF, 0x03};
    song.patterns[0].at(0, 5) = {period("C-2"), 1, 1, 2};
    song.patterns[0].at(1, 5) = {0, 0, 1, 0};
    Play p(song);
    ASSERT_EQ(p.outcome, yolka::LoadOutcome::ok);
    EXPECT_EQ(p.song->channel_count, 6);
    EXPECT_EQ(p.song->format, &yolka::mod_fasttracker_format);
    EXPECT_EQ(p.periods(6, 5), (Values{1712, 1704, 1696, 1696, 1688, 1680}));
}

// The library plays the multi-channel forms by FastTracker 2's own rules, which keep the MOD's
// zero parameters: 100, 200, A00, E10, E20, EA0 and EB0 mean nothing, and 500 and 600 slide no
// volume, where an XM would take each effect's memory.
TEST(ModRules, MultiChannelFormsKeepTheZeroParametersOfAMod) {
    struct Case {
        const char* name;
        Cell first, second;  // rows 0 and 1 of the last track
        bool pitch;          // the period moves on row 0, else the volume
        int32_t moved_to;    // after row 0, where row 1 holds it
    };
    const uint16_t C2 = period("C-2");
    const Case cases[] = {
        {"100", {C2, 1, 1, 2}, {0, 0, 1, 0}, true, 1712 - 16},
        {"200", {C2, 1, 2, 2}, {0, 0, 2, 0}, true, 1712 + 16},
        {"E10", {C2, 1, 0xE, 0x12}, {0, 0, 0xE, 0x10}, true, 1712 - 8},
        {"E20", {C2, 1, 0xE, 0x22}, {0, 0, 0xE, 0x20}, true, 1712 + 8},
        {"A00", {C2, 1, 0xA, 0x04}, {0, 0, 0xA, 0x00}, false, 64 - 8},
        {"500", {C2, 1, 0xA, 0x04}, {0, 0, 5, 0x00}, false, 64 - 8},
        {"600", {C2, 1, 0xA, 0x04}, {0, 0, 6, 0x00}, false, 64 - 8},
        {"EA0", {C2, 2, 0xE, 0xA4}, {0, 0, 0xE, 0xA0}, false, 40 + 4},
        {"EB0", {C2, 1, 0xE, 0xB4}, {0, 0, 0xE, 0xB0}, false, 64 - 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modwriter::Song song = mod_harness::basic_song("6CHN", 6);
        song.patterns[0].at(0, 3) = {0, 0, 0xF, 0x03};
        song.patterns[0].at(0, 5) = c.first;
        song.patterns[0].at(1, 5) = c.second;
        Play p(song);
        ASSERT_EQ(p.outcome, yolka::LoadOutcome::ok);
        p.song->format = &yolka::mod_ft2_format;
        yolka::reset_playback(*p.engine);
        const Values seen = c.pitch ? p.periods(6, 5) : p.volumes(6, 5);
        for (int t = 2; t < 6; ++t) EXPECT_EQ(seen[t], c.moved_to) << "tick " << t;
    }
}

// By the library's rules a multi-channel MOD's notes sound at the 4-channel form's periods (in
// quarters), E5x read as ProTracker's finetune (E58 is -8) as a sample's finetune is.
TEST(ModRules, MultiChannelFormsTakeTheModsPeriodsAndFinetunes) {
    const Cell cells[] = {
        {period("C-2"), 1, 0xE, 0x50}, {period("C-2"), 1, 0xE, 0x51}, {period("C-2"), 1, 0xE, 0x57},
        {period("C-2"), 1, 0xE, 0x58}, {period("C-2"), 1, 0xE, 0x5F}, {period("E-3"), 1, 0xE, 0x53},
        {period("D-3"), 1, 0, 0},      {period("G#1"), 1, 0, 0},      {period("B-3"), 1, 0, 0},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::to_string(cell.period) + ", E5" + std::to_string(cell.param & 15));
        Play four(track_song({cell}));
        modwriter::Song song = mod_harness::basic_song("6CHN", 6);
        song.patterns[0].at(0, 5) = cell;
        Play six(song);
        ASSERT_EQ(six.outcome, yolka::LoadOutcome::ok);
        six.song->format = &yolka::mod_ft2_format;
        yolka::reset_playback(*six.engine);
        four.tick();
        six.tick();
        EXPECT_EQ(six.ch(5).period, 4 * four.ch(0).period);
    }
}

// A held note sounds at the same pitch whatever the channel count: the multi-channel forms take
// the Amiga's PAL clock too (3546895 per period, in quarters there), not the XM clock, which is
// 0.9 % sharp of it. The C's are where FastTracker 2's equal-tempered periods meet ProTracker's
// rounded ones; between them the two tables part by up to 0.25 %.
TEST(ModRules, MultiChannelFormsTakeThePalClock) {
    for (const char* note : {"C-1", "A-1", "C-2", "F#2", "A-2", "C-3", "B-3"}) {
        SCOPED_TRACE(note);
        modwriter::Song four = mod_harness::basic_song();
        four.patterns[0].at(0, 0) = {period(note), 1, 0, 0};
        Play amiga(four);
        amiga.tick();
        const int32_t held = amiga.ch().voice->frequency;
        EXPECT_EQ(held, 3546895 / period(note));
        const bool on_c = note[0] == 'C';
        for (const auto& [tag, channels] : {std::pair{"6CHN", 6}, std::pair{"8CHN", 8},
                                            std::pair{"OCTA", 8}, std::pair{"16CH", 16}}) {
            SCOPED_TRACE(tag);
            modwriter::Song many = mod_harness::basic_song(tag, channels);
            many.patterns[0].at(0, channels - 1) = {period(note), 1, 0, 0};
            Play p(many);
            ASSERT_EQ(p.song->format, &yolka::mod_fasttracker_format);
            p.tick();
            const yolka::MusicChannel& c = p.ch(channels - 1);
            EXPECT_EQ(c.voice->frequency, 4 * 3546895 / c.period);
            if (on_c) {
                EXPECT_EQ(c.voice->frequency, held);
            } else {
                EXPECT_NEAR(c.voice->frequency, held, held * 0.0025);
            }
        }
    }
}

// Pattern loops of the multi-channel forms: of two loop ends on a row the rightmost goes back,
// and a loop going back beside EEx lands on the row after its start. Track 0 plays a note a row
// so that the rows' order is heard.
TEST(ModRules, MultiChannelLoopsTakeTheRightmostEnd) {
    struct Placed {
        int row, track;
        Cell cell;
    };
    struct Case {
        const char* name;
        std::vector<Placed> cells;
        Values rows;  // the rows played, in order
    };
    const Case cases[] = {
        {"two ends on a row",
         {{0, 1, {0, 0, 0xE, 0x60}},
          {1, 2, {0, 0, 0xE, 0x60}},
          {3, 1, {0, 0, 0xE, 0x61}},
          {3, 2, {0, 0, 0xE, 0x61}}},
         {0, 1, 2, 3, 1, 2, 3, 4, 5}},
        {"two ends, the left one longer",
         {{0, 1, {0, 0, 0xE, 0x60}},
          {1, 2, {0, 0, 0xE, 0x60}},
          {3, 1, {0, 0, 0xE, 0x62}},
          {3, 2, {0, 0, 0xE, 0x61}}},
         {0, 1, 2, 3, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 0, 1}},
        {"two ends, the right one going further back",
         {{1, 1, {0, 0, 0xE, 0x60}},
          {0, 2, {0, 0, 0xE, 0x60}},
          {3, 1, {0, 0, 0xE, 0x61}},
          {3, 2, {0, 0, 0xE, 0x61}}},
         {0, 1, 2, 3, 0, 1, 2, 3, 4, 5}},
        {"beside EEx",
         {{0, 1, {0, 0, 0xE, 0x60}}, {2, 1, {0, 0, 0xE, 0x61}}, {2, 2, {0, 0, 0xE, 0xE1}}},
         {0, 1, 2, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modwriter::Song song = mod_harness::basic_song("6CHN", 6);
        for (int r = 0; r < 16; ++r) {
            song.patterns[0].at(r, 0) = {static_cast<uint16_t>(yolka::protracker_period(2 * r, 0)),
                                         1, 0, 0};
        }
        for (const Placed& p : c.cells) song.patterns[0].at(p.row, p.track) = p.cell;
        Play p(song);
        ASSERT_EQ(p.outcome, yolka::LoadOutcome::ok);
        p.song->format = &yolka::mod_ft2_format;
        yolka::reset_playback(*p.engine);
        Values rows;
        for (int t = 0; t < 6 * 16 && rows.size() < c.rows.size(); ++t) {
            p.tick();
            if (rows.empty() || rows.back() != p.song->row) rows.push_back(p.song->row);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

// StarTrekker's 8 channels: each order names a pair of stored 4-channel patterns, the first
// holding tracks 0..3 and the second 4..7.
TEST(ModRules, Flt8PairsStoredPatterns) {
    modwriter::Song song = mod_harness::basic_song("FLT8", 4);
    song.add_pattern();
    song.add_pattern();
    song.add_pattern();
    song.orders = {0, 2};
    song.patterns[0].at(5, 1) = {period("C-2"), 1, 0, 0};
    song.patterns[1].at(5, 1) = {period("D-2"), 2, 0, 0};
    song.patterns[3].at(9, 3) = {period("E-2"), 1, 0, 0};
    Play p(song);
    ASSERT_EQ(p.outcome, yolka::LoadOutcome::ok);
    ASSERT_EQ(p.song->channel_count, 8);
    ASSERT_EQ(p.song->pattern_count, 2);
    EXPECT_EQ(p.song->order_table[1], 1);
    EXPECT_EQ(p.song->patterns[0].cells[5 * 8 + 1].note, 49);  // C-2 is FastTracker's C-4
    EXPECT_EQ(p.song->patterns[0].cells[5 * 8 + 5].note, 51);
    EXPECT_EQ(p.song->patterns[0].cells[5 * 8 + 5].instrument, 2);
    EXPECT_EQ(p.song->patterns[1].cells[9 * 8 + 7].note, 53);
}

// The forms by their tags, and which rules each plays by.
TEST(ModRules, FormsByTag) {
    struct Tagged {
        const char* tag;
        int channels;
        const char* tracker;
        const ModuleFormat* rules;
    };
    const Tagged cases[] = {
        {"M.K.", 4, "ProTracker", &yolka::mod_protracker_format},
        {"M!K!", 4, "ProTracker", &yolka::mod_protracker_format},
        {"FLT4", 4, "StarTrekker", &yolka::mod_protracker_format},
        {"4CHN", 4, "FastTracker", &yolka::mod_protracker_format},
        {"TDZ4", 4, "TakeTracker", &yolka::mod_protracker_format},
        {"2CHN", 2, "FastTracker", &yolka::mod_fasttracker_format},
        {"6CHN", 6, "FastTracker", &yolka::mod_fasttracker_format},
        {"12CH", 12, "FastTracker", &yolka::mod_fasttracker_format},
        {"32CH", 32, "FastTracker", &yolka::mod_fasttracker_format},
        {"TDZ3", 3, "TakeTracker", &yolka::mod_fasttracker_format},
        {"OCTA", 8, "OctaMED", &yolka::mod_fasttracker_format},
        {"CD81", 8, "Falcon", &yolka::mod_fasttracker_format},
    };
    for (const Tagged& c : cases) {
        SCOPED_TRACE(c.tag);
        yolka::SongText text{};
        modwriter::Song song = mod_harness::basic_song(c.tag, c.channels);
        const std::vector<uint8_t> bytes = modwriter::write_mod(song);
        yolka::MemoryFile file{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
        yolka::FileStream stream = yolka::memory_stream(file);
        auto* module = static_cast<Module*>(yolka::song_alloc(sizeof(Module)));
        ASSERT_EQ(yolka::song_load(*module, &stream, &text), yolka::LoadOutcome::ok);
        EXPECT_EQ(module->channel_count, c.channels);
        EXPECT_EQ(module->format, c.rules);
        EXPECT_STREQ(text.tracker, c.tracker);
        yolka::song_release(module);
    }
}

}  // namespace
