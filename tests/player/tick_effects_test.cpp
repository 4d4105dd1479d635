// The later ticks of a row: each effect's running part and the running volume-column commands,
// checked on channel and voice state after every tick.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "channels.h"
#include "mixer.h"
#include "replay.h"
#include "song_builder.h"

namespace yolka {
namespace {

using test::Cell;
using test::TestSong;

// Cell notes count from 1 with 12 to an octave, so C-4 is 4 * 12 + 1 = 49. In linear periods a
// semitone is 64 units, which puts C-3 at 5376, C-4 at 4608 and C-6 at 3072.
constexpr uint8_t C3 = 37, C4 = 49, C6 = 73;

// A song with one instrument and one long sample, observed on channel 0. Tests add cells and
// adjust the sample or module first, then call song.start(), then tick.
struct OneTrack {
    TestSong song;
    Sample* sample;
    // `volume` becomes the sample's own volume, which a note with an instrument and no volume byte
    // starts at.
    explicit OneTrack(int speed, uint8_t volume = 64, int tracks = 1) : song(tracks) {
        song.module.default_speed = static_cast<int16_t>(speed);
        song.add_instrument();
        sample = &song.add_sample(1, 60000);
        sample->volume = volume;
    }
    // Channels are global and not part of the song, so two of these cannot play side by side.
    MusicChannel& ch() { return channels[0]; }
    // Runs `ticks` ticks and gives the value read after each one.
    std::vector<int32_t> record(int ticks, const std::function<int32_t()>& read) {
        std::vector<int32_t> seen;
        for (int i = 0; i < ticks; ++i) {
            song.tick();
            seen.push_back(read());
        }
        return seen;
    }
};

using Values = std::vector<int32_t>;

// The offset cycles through none, the high digit and the low digit by tick modulo 3. In linear
// mode 0x37 gives 3 * 64 = 192 and 7 * 64 = 448; in Amiga mode it is a negative period difference.
// 0xF0 has a low digit of 0, so only ticks 1 and 4 are raised, by 15 * 64 = 960.
TEST(TickEffects, ArpeggioOffsetsAndFrequencies) {
    struct Case {
        bool linear;
        uint8_t param;
        Values offsets;      // ticks 0..5 at speed 6
        Values frequencies;  // of the voice, after each tick
    };
    const Case cases[] = {
        {true, 0x37, {0, 192, 448, 0, 192, 448}, {8363, 9945, 12530, 8363, 9945, 12530}},
        {false, 0x37, {0, -273, -570, 0, -273, -570}, {8362, 9949, 12536, 8362, 9949, 12536}},
        {true, 0xF0, {0, 960, 0, 0, 960, 0}, {8363, 19890, 8363, 8363, 19890, 8363}},
        {true, 0x00, {0, 0, 0, 0, 0, 0}, {8363, 8363, 8363, 8363, 8363, 8363}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "0" << std::hex << int(c.param) << (c.linear ? " linear" : " amiga"));
        OneTrack t(6);
        t.song.module.flags = c.linear ? 1 : 0;
        t.song.put(0, 0, {C4, 1, 0, 0, c.param});
        t.song.start();
        Values offsets, frequencies;
        for (int i = 0; i < 6; ++i) {
            t.song.tick();
            offsets.push_back(t.ch().period_offset);
            frequencies.push_back(t.ch().voice->frequency);
        }
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(frequencies, c.frequencies);
        // The arpeggio acts through the offset alone; the channel's own period must come out
        // unchanged.
        EXPECT_EQ(t.ch().period, c.linear ? 4608 : 1712);
    }
}

// Two rows at speed 3, the second repeating the effect with parameter 0 to use the memory.
TEST(TickEffects, PortamentoSlides) {
    // Effects 1 and 2 move by four times the parameter on each tick but the row tick: 0x40 is 256,
    // so 4608 goes to 4352 and 4096. 0xFF is 1020, and 1032 - 1020 = 12 is raised to the floor of
    // 56. E1 and E2 move once, on the row tick: 0x1F takes off 15 * 4 = 60.
    struct Case {
        const char* name;
        bool linear;
        uint8_t note, effect, param;
        Values periods;
    };
    const Case cases[] = {
        {"1 slides up", true, C4, 1, 0x40, {4608, 4352, 4096, 4096, 3840, 3584}},
        {"1 stops at 56", true, C6, 1, 0xFF, {3072, 2052, 1032, 1032, 56, 56}},
        {"2 slides down", true, C4, 2, 0x40, {4608, 4864, 5120, 5120, 5376, 5632}},
        {"2 has no limit", false, C4, 2, 0xFF, {1712, 2732, 3752, 3752, 4772, 5792}},
        {"E1 once per row", true, C4, 14, 0x1F, {4548, 4548, 4548, 4488, 4488, 4488}},
        {"E2 once per row", true, C4, 14, 0x21, {4612, 4612, 4612, 4616, 4616, 4616}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneTrack t(3);
        t.song.module.flags = c.linear ? 1 : 0;
        t.song.put(0, 0, {c.note, 1, 0, c.effect, c.param});
        // For effect 14 the high digit names the command, so only the low one is cleared: 0x1F
        // becomes 0x10, which is still E1 with a value of 0.
        t.song.put(0, 1,
                   {0, 0, 0, c.effect, static_cast<uint8_t>(c.effect == 14 ? c.param & 0xF0 : 0)});
        t.song.start();
        EXPECT_EQ(t.record(6, [&] { return t.ch().period; }), c.periods);
    }
}

// Amiga note 95 has the period 113: fine slides go below the floor of effect 1.
TEST(TickEffects, FineSlidesHaveNoFloor) {
    OneTrack t(3);
    t.song.module.flags = 0;
    // The cell's 96 is note 95 counted from 0. E1F takes off 15 * 4 = 60, so 113 becomes 53.
    t.song.put(0, 0, {96, 1, 0, 14, 0x1F});
    // Effect 33 with 0x1F slides by 15 units without the factor of 4, so 53 becomes 38.
    t.song.put(0, 1, {0, 0, 0, 33, 0x1F});
    t.song.start();
    t.song.tick();
    EXPECT_EQ(t.ch().period, 53);
    // Two later ticks of row 0 and the row tick of row 1.
    t.song.tick(3);
    EXPECT_EQ(t.ch().period, 38);
}

// Row 0 sounds C-3 (5376); row 1 gives C-4 (4608) with the tone portamento; row 2 repeats it
// with parameter 0. Speed 3.
TEST(TickEffects, TonePortamento) {
    // A step is four times the parameter, 64 for 0x10, and falls on later ticks only, so the row
    // tick shows the old period. Column F1 beside effect 3 moves 64 for each of the two, 128 per
    // tick. Column F1 without the effect takes the new period at once on the row tick, yet still
    // starts no note.
    struct Case {
        const char* name;
        Cell first, second, third;
        Values periods;  // rows 1 and 2, after each tick
    };
    const Case cases[] = {
        {"speed 16",
         {C3, 1},
         {C4, 0, 0, 3, 0x10},
         {0, 0, 0, 3, 0},
         {5376, 5312, 5248, 5248, 5184, 5120}},
        {"stops on the target",
         {C3, 1},
         {C4, 0, 0, 3, 0xFF},
         {0, 0, 0, 3, 0},
         {5376, 4608, 4608, 4608, 4608, 4608}},
        {"upward",
         {C4, 1},
         {C3, 0, 0, 3, 0x40},
         {0, 0, 0, 3, 0},
         {4608, 4864, 5120, 5120, 5376, 5376}},
        {"column and effect step twice",
         {C3, 1},
         {C4, 0, 0xF1, 3, 0},
         {0, 0, 0, 3, 0},
         {5376, 5248, 5120, 5120, 5056, 4992}},
        {"column alone jumps first",
         {C3, 1},
         {C4, 0, 0xF1},
         {0, 0, 0xF0},
         {4608, 4608, 4608, 4608, 4608, 4608}},
        {"with volume slide",
         {C3, 1},
         {C4, 0, 0, 3, 0x10},
         {0, 0, 0, 5, 0x00},
         {5376, 5312, 5248, 5248, 5184, 5120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneTrack t(3);
        t.song.put(0, 0, c.first);
        t.song.put(0, 1, c.second);
        t.song.put(0, 2, c.third);
        t.song.start();
        t.song.run_rows(1);
        // A newly started note moves the channel to another voice, so the same pointer at the end
        // shows that the first note kept sounding.
        MixVoice* voice = t.ch().voice;
        Values periods;
        for (int i = 0; i < 6; ++i) {
            t.song.tick();
            periods.push_back(t.ch().period);
            EXPECT_FALSE(t.ch().update_flags & UPDATE_TRIGGER);
        }
        EXPECT_EQ(periods, c.periods);
        EXPECT_EQ(t.ch().voice, voice);  // never restarted
    }
}

TEST(TickEffects, TonePortamentoWithVolumeSlide) {
    OneTrack t(3, 40);
    t.song.put(0, 0, {C3, 1});
    // Column F1 and effect 5 each move the period by 64, which makes 128 per tick. The slide takes
    // 2 off the volume on the two later ticks: 40 - 4 = 36.
    t.song.put(0, 1, {C4, 0, 0xF1, 5, 0x02});
    t.song.start();
    t.song.run_rows(1);
    EXPECT_EQ(t.record(3, [&] { return t.ch().period; }), (Values{5376, 5248, 5120}));
    EXPECT_EQ(t.ch().volume, 36);
}

// Each later tick shows the current position and then advances it by the speed digit, here 8; the
// row tick only shows it. So the position repeats at the start of a row, and 32 wraps to -32. The
// 0 parameters keep speed and depth, and effect 6 goes on with the same vibrato.
TEST(TickEffects, VibratoShowsTheSamePositionOnTickZeroAndOne) {
    OneTrack t(3);
    t.song.put(0, 0, {C4, 1, 0, 4, 0x8F});
    t.song.put(0, 1, {0, 0, 0, 4, 0x00});
    t.song.put(0, 2, {0, 0, 0, 6, 0x00});
    t.song.start();
    const Values offsets = t.record(9, [&] { return t.ch().period_offset; });
    // Sine at positions 0, 0, 8 | 16, 16, 24 | -32, -32, -24.
    EXPECT_EQ(offsets, (Values{0, 0, -84, -116, -116, -84, 0, 0, 84}));
}

TEST(TickEffects, TremoloNeverLiftsTheVolumeAbove64) {
    OneTrack t(6, 60);
    t.song.put(0, 0, {C4, 1, 0, 7, 0x4F});
    for (int r = 1; r < 8; ++r) t.song.put(0, r, {0, 0, 0, 7, 0x00});
    t.song.start();
    bool went_down = false;
    // Eight rows of 6 ticks, long enough for the wave to swing both ways.
    for (int i = 0; i < 48; ++i) {
        t.song.tick();
        const int32_t sum = t.ch().volume + t.ch().volume_offset;
        EXPECT_LE(sum, 64) << "tick " << i;
        EXPECT_GE(sum, 0) << "tick " << i;
        // Without this, a tremolo that did nothing would pass the range checks.
        went_down |= sum < 60;
    }
    EXPECT_TRUE(went_down);
    // The swing lives in volume_offset; the volume itself stays as the sample set it.
    EXPECT_EQ(t.ch().volume, 60);
}

// Row 0 starts the note; row 1 holds the effect; the list gives the ticks of row 1 on which a
// note starts.
TEST(TickEffects, RetriggersAndDelayedNotes) {
    // Starts are ticks within row 1, where a retrigger falls on multiples of its interval but not
    // on tick 0. EE1 in the other track stretches the row from 6 to 12 ticks, so E93 also fires on
    // 6 and 9, and the note of ED7, too late for a plain row, starts on tick 7. ED0 starts
    // nothing.
    struct Case {
        const char* name;
        int speed;
        Cell cell;
        Cell other_track;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"E93", 6, {0, 0, 0, 14, 0x93}, {}, {3}},
        {"E93 in a pattern delay", 6, {0, 0, 0, 14, 0x93}, {0, 0, 0, 14, 0xE1}, {3, 6, 9}},
        {"E90", 6, {0, 0, 0, 14, 0x90}, {}, {}},
        {"E91", 3, {0, 0, 0, 14, 0x91}, {}, {1, 2}},
        {"R03", 6, {0, 0, 0, 27, 0x03}, {}, {3}},
        {"R03 in a pattern delay", 6, {0, 0, 0, 27, 0x03}, {0, 0, 0, 14, 0xE1}, {3, 6, 9}},
        {"R60", 6, {0, 0, 0, 27, 0x60}, {}, {}},
        {"ED0", 6, {C4, 1, 0, 14, 0xD0}, {}, {}},
        {"ED2", 6, {C4, 1, 0, 14, 0xD2}, {}, {2}},
        {"ED7 after the row", 6, {C4, 1, 0, 14, 0xD7}, {}, {}},
        {"ED7 in a pattern delay", 6, {C4, 1, 0, 14, 0xD7}, {0, 0, 0, 14, 0xE1}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second track exists to carry the pattern delay, which lengthens the row for both.
        OneTrack t(c.speed, 64, 2);
        t.song.put(0, 0, {C3, 1});
        t.song.put(0, 1, 0, c.cell);
        t.song.put(0, 1, 1, c.other_track);
        t.song.start();
        t.song.run_rows(1);
        std::vector<int> starts;
        int tick = 0;
        // The module's tick is 0 on entry, so the test has to come after the first tick. The loop
        // then covers the row whatever its length, 3, 6 or 12 ticks.
        do {
            MixVoice* before = t.ch().voice;
            t.song.tick();
            if (t.ch().update_flags & UPDATE_TRIGGER) {
                starts.push_back(tick);
                EXPECT_NE(t.ch().voice, before);  // the old note went on to fade
                EXPECT_EQ(t.ch().voice->position, 0u);
            }
            ++tick;
        } while (t.song.module.tick != 0);
        EXPECT_EQ(starts, c.starts);
        // Neither a retrigger without a volume change nor a delayed note leaves the volume
        // altered.
        EXPECT_EQ(t.ch().volume, 64);
    }
}

TEST(TickEffects, NoteDelayHoldsTheOldNoteUntilItsTick) {
    OneTrack t(6, 64);
    t.sample->pan = 100;
    // Column values from 0x10 set the volume to the value less 0x10: 0x30 gives 32 here, and 0x20
    // gives 16 for the delayed note.
    t.song.put(0, 0, {C3, 1, 0x30});
    t.song.put(0, 1, {C4, 1, 0x20, 14, 0xD3});
    t.song.start();
    t.song.run_rows(1);
    ASSERT_EQ(t.ch().volume, 32);

    t.song.tick();  // row tick: the old note's state is back, nothing is pushed
    EXPECT_EQ(t.ch().volume, 32);
    EXPECT_EQ(t.ch().period, 5376);
    EXPECT_EQ(t.ch().pan, 100);
    // The new note's period is already held here while `period` still belongs to the sounding
    // note.
    EXPECT_EQ(t.ch().note_period, 4608);
    // A frequency update alone is allowed while waiting; a volume, pan or trigger update would let
    // the new note's state be heard early.
    EXPECT_EQ(t.ch().update_flags & ~UPDATE_FREQUENCY, 0);
    EXPECT_EQ(t.ch().voice, &voices[0]);
    for (int tick = 1; tick < 3; ++tick) {
        t.song.tick();
        EXPECT_EQ(t.ch().update_flags & ~UPDATE_FREQUENCY, 0) << "tick " << tick;
        EXPECT_EQ(voices[0].frequency, 8363 / 2) << "tick " << tick;
    }
    t.song.tick();  // tick 3: the new note starts, with its volume-column byte
    EXPECT_EQ(t.ch().volume, 16);
    EXPECT_EQ(t.ch().period, 4608);
    EXPECT_TRUE(t.ch().update_flags & UPDATE_TRIGGER);
    // The new note takes voice 32 while voice 0, which held the old one, goes to volume 0, so the
    // two can overlap.
    ASSERT_EQ(t.ch().voice, &voices[32]);
    EXPECT_EQ(voices[32].frequency, 8363);
    EXPECT_EQ(voices[0].volume, 0);
}

// Codes 1 to 5 take off 1, 2, 4, 8 and 16, and 9 to 13 add the same amounts. 6 keeps two thirds, 7
// half, 14 gives one and a half times and 15 double, rounded down: 31 becomes 20 under 6 and 46
// under 14. 8 changes nothing. Results stay within 0 to 64, so 60 + 16 gives 64.
TEST(TickEffects, MultiRetriggerVolumeChanges) {
    struct Case {
        uint8_t code;
        uint8_t start;
        int32_t volume;
    };
    const Case cases[] = {
        {1, 30, 29},  {2, 30, 28},  {3, 30, 26},  {4, 30, 22},  {5, 30, 14},
        {5, 10, 0},   {6, 30, 20},  {7, 30, 15},  {8, 30, 30},  {9, 30, 31},
        {10, 30, 32}, {11, 30, 34}, {12, 30, 38}, {13, 30, 46}, {13, 60, 64},
        {14, 30, 45}, {15, 30, 60}, {15, 40, 64}, {6, 31, 20},  {14, 31, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " from " << int(c.start));
        OneTrack t(4, c.start);
        // The code goes in the high digit and an interval of 3 ticks in the low one.
        t.song.put(0, 0, {C4, 1, 0, 27, static_cast<uint8_t>(c.code << 4 | 3)});
        t.song.start();
        // Ticks 0 to 2 pass without a change; the next call is tick 3, where the interval is
        // reached.
        t.song.tick(3);
        EXPECT_EQ(t.ch().volume, c.start);
        t.song.tick();
        EXPECT_EQ(t.ch().volume, c.volume);
        EXPECT_TRUE(t.ch().update_flags & UPDATE_TRIGGER);
    }
}

// ECx silences from tick x to the end of the row. EC0 does nothing here, and EC3 at speed 3 never
// meets its tick, as the row ends with tick 2.
TEST(TickEffects, NoteCut) {
    struct Case {
        int speed;
        uint8_t param;
        Values volumes;
    };
    const Case cases[] = {
        {6, 0xC2, {64, 64, 0, 0, 0, 0}},
        {6, 0xC0, {64, 64, 64, 64, 64, 64}},
        {3, 0xC3, {64, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "E" << std::hex << int(c.param));
        OneTrack t(c.speed);
        t.song.put(0, 0, {C4, 1, 0, 14, c.param});
        t.song.start();
        EXPECT_EQ(t.record(c.speed, [&] { return t.ch().volume; }), c.volumes);
    }
}

// Row 0 sets the start and the slide; row 1 repeats the effect with parameter 0. Speed 3.
TEST(TickEffects, VolumePanAndGlobalSlides) {
    // The high digit slides up, or right for pan, and the low one down; with both set the high one
    // wins, so 0x23 adds 2. Slides run on later ticks only, which is why the first value of a row
    // repeats the last of the row before. Volume and global volume stop at 0 and 64, pan at 0 and
    // 255.
    struct Case {
        const char* name;
        uint8_t effect, param;
        int32_t start;
        Values values;
    };
    const Case cases[] = {
        {"A up", 10, 0x20, 40, {40, 42, 44, 44, 46, 48}},
        {"A down", 10, 0x03, 40, {40, 37, 34, 34, 31, 28}},
        {"A up wins", 10, 0x23, 40, {40, 42, 44, 44, 46, 48}},
        {"A floor", 10, 0x0F, 20, {20, 5, 0, 0, 0, 0}},
        {"A ceiling", 10, 0xF0, 60, {60, 64, 64, 64, 64, 64}},
        {"6 slides as A", 6, 0x03, 40, {40, 37, 34, 34, 31, 28}},
        {"P right", 25, 0x20, 128, {128, 130, 132, 132, 134, 136}},
        {"P left", 25, 0x02, 128, {128, 126, 124, 124, 122, 120}},
        {"P right wins", 25, 0x22, 128, {128, 130, 132, 132, 134, 136}},
        {"P ceiling", 25, 0xF0, 250, {250, 255, 255, 255, 255, 255}},
        {"P floor", 25, 0x0F, 10, {10, 0, 0, 0, 0, 0}},
        {"H up", 17, 0x20, 60, {60, 62, 64, 64, 64, 64}},
        {"H down", 17, 0x03, 20, {20, 17, 14, 14, 11, 8}},
        {"H floor", 17, 0x0F, 20, {20, 5, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneTrack t(3, 64);
        const bool pan = c.effect == 25;
        const bool global = c.effect == 17;
        // The start value goes where the first tick will take it from: the sample's pan, the
        // sample's volume or the module's initial global volume. It has to be set before start().
        if (pan) t.sample->pan = c.start;
        if (!pan && !global) t.sample->volume = static_cast<uint8_t>(c.start);
        if (global) t.song.module.initial_global_volume = static_cast<uint8_t>(c.start);
        t.song.put(0, 0, {C4, 1, 0, c.effect, c.param});
        t.song.put(0, 1, {0, 0, 0, c.effect, 0});
        t.song.start();
        const Values values = t.record(6, [&] {
            if (pan) return t.ch().pan;
            if (global) return t.song.module.global_volume;
            return t.ch().volume;
        });
        EXPECT_EQ(values, c.values);
    }
}

// A global slide is heard only when a channel's volume is next pushed.
TEST(TickEffects, GlobalVolumeSlideSetsNoUpdate) {
    OneTrack t(3);
    t.song.put(0, 0, {C4, 1});
    t.song.put(0, 1, {0, 0, 0, 17, 0x0F});
    t.song.put(0, 2, {0, 0, 0, 0, 0});
    t.song.start();
    t.song.run_rows(1);
    ASSERT_EQ(voices[0].volume, 127);
    // The two later ticks take 15 each from the global volume: 64 - 30 = 34.
    t.song.tick(3);
    EXPECT_EQ(t.song.module.global_volume, 34);
    EXPECT_FALSE(t.ch().update_flags & UPDATE_VOLUME);
    EXPECT_EQ(voices[0].volume, 127);
    // The row tick of row 2 pushes the volume although its cell is empty, and 127 * 34 / 64 rounds
    // down to 67.
    t.song.tick();
    EXPECT_EQ(voices[0].volume, 67);
}

// The digits are the on and off times less one: 0x12 sounds for 2 ticks, rests for 3 and then
// sounds again.
TEST(TickEffects, Tremor) {
    struct Case {
        const char* name;
        uint8_t param;
        Values volumes;  // of the voice, after each tick at speed 6
    };
    const Case cases[] = {
        {"T00 without a memory is always silent", 0x00, {0, 0, 0, 0, 0, 0}},
        {"T12: two on, three off", 0x12, {127, 127, 0, 0, 0, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneTrack t(6);
        t.song.put(0, 0, {C4, 1, 0, 29, c.param});
        t.song.start();
        EXPECT_EQ(t.record(6, [&] { return t.ch().voice->volume; }), c.volumes);
        // Tremor mutes the voice only; the channel keeps its volume for when the sound returns.
        EXPECT_EQ(t.ch().volume, 64);
    }
}

TEST(TickEffects, EnvelopesAndFadeOutRunOnEveryTick) {
    OneTrack t(6);
    Instrument& ins = t.song.instrument(1);
    ins.volume_envelope[0] = {0, 64};
    // From 64 at tick 0 to 0 at tick 10 the envelope falls 6.4 per tick, and the values are
    // rounded down: 57.6 gives 57 and 51.2 gives 51.
    ins.volume_envelope[1] = {10, 0};
    ins.volume_point_count = 2;
    ins.volume_flags = 1;
    ins.fadeout = 4096;
    t.song.put(0, 0, {C4, 1});
    // Note 255 releases the key. The fade-out takes its first 4096 from 65536 on this very row
    // tick, and the same again on each tick after it.
    t.song.put(0, 1, {255});
    t.song.start();
    const Values env = t.record(6, [&] { return t.ch().volume_env_value; });
    EXPECT_EQ(env, (Values{64, 57, 51, 44, 38, 32}));
    const Values fade = t.record(3, [&] { return t.ch().fadeout_volume; });
    EXPECT_EQ(fade, (Values{65536 - 4096, 65536 - 2 * 4096, 65536 - 3 * 4096}));
}

}  // namespace
}  // namespace yolka
