/*
 * Checks the per-tick voice arithmetic against fixed numbers: note periods, envelopes, auto
 * vibrato and the conversion of channel state into mixer state. The envelope and vibrato tests
 * drive a lone MusicChannel and look at the value and the update flag it is left with. The
 * UpdateVoice tests set such flags by hand and read back what update_voice wrote into the global
 * voices array, which the fixture resets first because it outlives a test. StepScale is compared
 * with plain 64-bit division. Expected values are mostly truncated integers, so a change in
 * rounding or in the order of multiplying and dividing can break them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "channels.h"
#include "mixer.h"
#include "player/player.h"
#include "replay.h"
#include "settings.h"

namespace yolka {
namespace {

// Twelve notes up halve the period: note 48 gives 1712 and note 60 gives 856. Finetune runs in
// 128ths of a semitone and is interpolated in a straight line between neighbouring notes: 64 lands
// on 1664, midway between 1712 and 1616, where the exponential curve would give about 1663. At
// note 0 a finetune of -128 gives 28930, less than 16 * 1813 = 29008, so there it is not quite the
// full semitone it is at note 48.
TEST(AmigaPeriod, NotesAndFinetunes) {
    struct Case {
        int note;
        int finetune;
        int32_t period;
    };
    const Case cases[] = {
        {48, 0, 1712},   {60, 0, 856},   {0, 0, 27392},   {95, 0, 113},     {119, 0, 28},
        {48, 127, 1616}, {48, 64, 1664}, {48, -64, 1762}, {48, -128, 1813}, {0, -128, 28930},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(amiga_period(c.note, c.finetune), c.period)
            << "note " << c.note << " finetune " << c.finetune;
    }
    // A whole semitone down lands on the next note's period.
    EXPECT_EQ(amiga_period(48, -128), amiga_period(47, 0));
}

TEST(AmigaPeriod, NotesFarOutsideTheScaleStayFinite) {
    // An arpeggio on a wrapped note asks for notes far above the scale: the period runs to 0.
    EXPECT_EQ(amiga_period(270, 127), 0);
    // The exact value does not matter here, only that the finetune step cannot push a vanishing
    // period below zero.
    EXPECT_GE(amiga_period(200, -128), 0);
    // Far below it saturates instead of overflowing.
    EXPECT_EQ(amiga_period(-1000, 0), INT32_MAX);
}

// One envelope under test with its own channel state, stepped the way the row and tick code do.
struct Envelope {
    MusicChannel channel{};
    std::vector<EnvelopePoint> points;
    // Bit 1 switches the envelope on, bit 2 enables the sustain point and bit 4 the loop; the
    // tests below combine them.
    uint8_t flags = 1;
    uint8_t count = 0;
    uint8_t loop_start = 0;
    uint8_t loop_end = 0;
    uint8_t sustain = 0;

    // points is declared before count, so it is already filled when count reads its size. Swapping
    // the two declarations would leave count reading a vector that is not constructed yet.
    explicit Envelope(std::vector<EnvelopePoint> p)
        : points(std::move(p)), count(static_cast<uint8_t>(points.size())) {}

    // Advances one tick. The flags are cleared first, so the check at the end proves that this
    // very step asked for a volume update; that holds on ticks where the value stays the same,
    // too.
    void step() {
        channel.update_flags = 0;
        envelope_step(channel, channel.volume_env_point, channel.volume_env_tick, flags, count,
                      points.data(), loop_end, loop_start, sustain, channel.volume_env_value,
                      channel.volume_env_fixed, channel.volume_env_done, channel.volume_env_step,
                      UPDATE_VOLUME);
        EXPECT_EQ(channel.update_flags, UPDATE_VOLUME);
    }
    int32_t value() const { return channel.volume_env_value; }
    bool done() const { return channel.volume_env_done != 0; }
};

// The first step handles tick 0, so reaching tick 10 takes eleven steps. The slope is -64 * 65536
// / 10, cut to -419430, and the value is the accumulator's whole part: after one slope step
// 3774874 / 65536 = 57.6 reads as 57. The tick stays at 10 once the envelope is done.
TEST(EnvelopeStep, FallingSegmentReachesTheLastPointExactly) {
    Envelope env({{0, 64}, {10, 0}});
    const int32_t expected[] = {64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0};
    for (int i = 0; i < 11; ++i) {
        env.step();
        EXPECT_EQ(env.value(), expected[i]) << "tick " << i;
        EXPECT_EQ(env.done(), i == 10) << "tick " << i;
    }
    EXPECT_EQ(env.channel.volume_env_step, -419430);
    EXPECT_EQ(env.channel.volume_env_tick, 10);
}

// Tick 0 matches point 0 and makes point 1 the next target. That point also lies on tick 0, so the
// distance is zero and the slope must be 0 rather than a division by zero. The tick then moves
// past 0 and never equals point 1's tick again, which leaves the envelope waiting there at 64.
TEST(EnvelopeStep, PointsOnTheSameTickHoldTheFirstValueForever) {
    Envelope env({{0, 64}, {0, 32}, {5, 0}});
    for (int i = 0; i < 200; ++i) env.step();
    EXPECT_EQ(env.value(), 64);
    EXPECT_FALSE(env.done());
    EXPECT_EQ(env.channel.volume_env_point, 1);
    EXPECT_EQ(env.channel.volume_env_step, 0);
}

TEST(EnvelopeStep, AFallingPointTickHoldsThePointBeforeIt) {
    // Point 2 lies before point 1 in time: it can never be reached, and the value must not run
    // away while the envelope waits for it.
    Envelope env({{0, 64}, {10, 32}, {5, 0}});
    for (int i = 0; i < 11; ++i) env.step();
    EXPECT_EQ(env.value(), 32);
    // A slope left running would add up over this many ticks and drive the accumulator far from
    // 32, so the loop is long on purpose.
    for (int i = 0; i < 100000; ++i) env.step();
    EXPECT_EQ(env.value(), 32);
    EXPECT_EQ(env.channel.volume_env_fixed, 32 * 65536);
    EXPECT_FALSE(env.done());
}

// While held, the envelope stays on tick 4 and keeps pointing at point 1. The first step after
// key-off still yields 64, because it completes tick 4 and sets up the slope of (32 - 64) / 4 =
// -8; the fall shows from the step after that.
TEST(EnvelopeStep, SustainHoldsUntilKeyOff) {
    Envelope env({{0, 0}, {4, 64}, {8, 32}});
    env.flags = 1 | 2;
    env.sustain = 1;
    for (int i = 0; i < 5; ++i) env.step();
    EXPECT_EQ(env.value(), 64);
    for (int i = 0; i < 50; ++i) {
        env.step();
        EXPECT_EQ(env.value(), 64);
        EXPECT_EQ(env.channel.volume_env_tick, 4);
        EXPECT_EQ(env.channel.volume_env_point, 1);
    }
    env.channel.key_off = 1;
    const int32_t expected[] = {64, 56, 48, 40, 32};
    for (int32_t v : expected) {
        env.step();
        EXPECT_EQ(env.value(), v);
    }
    EXPECT_TRUE(env.done());
}

// Ticks 5 to 7 give 56, 48 and 40. Tick 8 would give 32, but reaching the loop end jumps to the
// loop start within the same step, so 64 comes out instead. The loop is therefore four ticks long
// and the end point's own value is never heard.
TEST(EnvelopeStep, LoopRepeatsAndNeverFinishes) {
    Envelope env({{0, 0}, {4, 64}, {8, 32}});
    env.flags = 1 | 4;
    env.loop_start = 1;
    env.loop_end = 2;
    for (int i = 0; i < 5; ++i) env.step();
    EXPECT_EQ(env.value(), 64);
    for (int round = 0; round < 20; ++round) {
        for (int32_t v : {56, 48, 40, 64}) {
            env.step();
            EXPECT_EQ(env.value(), v);
        }
    }
    EXPECT_FALSE(env.done());
}

// Sustain and loop end both name point 2 and the key is still held. The loop wins: the ninth step,
// tick 8, yields the loop start's 64 and the next goes on to 56, where a hold would have repeated
// one value.
TEST(EnvelopeStep, ASustainPointThatEndsTheLoopDoesNotHold) {
    Envelope env({{0, 0}, {4, 64}, {8, 32}});
    env.flags = 1 | 2 | 4;
    env.loop_start = 1;
    env.loop_end = 2;
    env.sustain = 2;
    for (int i = 0; i < 9; ++i) env.step();
    EXPECT_EQ(env.value(), 64);  // jumped back to the loop start
    env.step();
    EXPECT_EQ(env.value(), 56);
}

TEST(EnvelopeStep, DamagedIndicesStayInsideThePoints) {
    // Exactly as many points as an instrument holds, but a count and a loop start far beyond:
    // the envelope runs to its real last point and stops there.
    std::vector<EnvelopePoint> points(20);
    // Points lie two ticks apart and alternate between 64 and 0, so the last one, index 19, is on
    // tick 38 with value 0.
    for (int i = 0; i < 20; ++i) {
        points[i] = {static_cast<uint16_t>(i * 2), static_cast<uint16_t>(i % 2 == 0 ? 64 : 0)};
    }
    Envelope env(points);
    env.count = 255;
    env.flags = 1 | 4;
    env.loop_start = 200;
    // The loop end is a real point, reached on tick 10, but the loop start of 200 is not. The jump
    // must be skipped there, or the envelope would read past the vector.
    env.loop_end = 5;
    // Tick 38 is reached on the 39th step, so 100 is only a bound that stops a broken envelope
    // from hanging the test.
    for (int i = 0; i < 100; ++i) {
        if (env.done()) break;
        env.step();
    }
    EXPECT_TRUE(env.done());
    EXPECT_EQ(env.value(), 0);
    EXPECT_EQ(env.channel.volume_env_point, 19);

    // Point values beyond 64 are read as 64, so the 16.16 accumulator cannot overflow.
    Envelope loud({{0, 65535}, {4, 0}});
    loud.step();
    EXPECT_EQ(loud.value(), 64);
    loud.step();
    EXPECT_EQ(loud.value(), 48);
}

// With two points, index 2 is already past the end. No point is looked up then: the value is the
// accumulator shifted down, so 20 * 65536 + 5 reads as 20, and the tick still counts on.
TEST(EnvelopeStep, BeyondTheLastPointTheValueFollowsTheAccumulator) {
    Envelope env({{0, 64}, {4, 0}});
    env.channel.volume_env_point = 2;
    env.channel.volume_env_fixed = 20 * 65536 + 5;
    env.step();
    EXPECT_EQ(env.value(), 20);
    EXPECT_EQ(env.channel.volume_env_tick, 1);
    env.channel.volume_env_point = -3;  // never written by playback, but must not be read
    env.step();
    EXPECT_EQ(env.value(), 20);
}

// One cycle has 256 positions. Type 0 is a sine, type 1 a square, type 2 a falling ramp and type 3
// a rising one; other types add nothing. The ramps halve a signed position and round down: for
// type 3, position 129 counts as -127 and gives -64, while 127 gives 63. The sweep is left at 0,
// which means full depth from the first tick.
TEST(AutoVibrato, Waveforms) {
    struct Case {
        uint8_t type;
        int32_t pos;
        int32_t offset;
    };
    const Case cases[] = {
        {0, 0, 0},     {0, 32, 45},   {0, 64, 63},   {0, 192, -63}, {1, 0, 64},    {1, 127, 64},
        {1, 128, -64}, {1, 255, -64}, {2, 0, 0},     {2, 127, -64}, {2, 128, 64},  {2, 255, 0},
        {3, 0, 0},     {3, 1, 0},     {3, 127, 63},  {3, 128, 64},  {3, 129, -64}, {3, 255, -1},
        {4, 64, 0},    {7, 128, 0},   {255, 200, 0},
    };
    for (const Case& c : cases) {
        Instrument instrument{};
        instrument.vibrato_type = c.type;
        instrument.vibrato_depth = 64;  // the offset is then the waveform value itself
        instrument.vibrato_rate = 1;
        MusicChannel channel{};
        channel.auto_vibrato_pos = c.pos;
        // Starting from a nonzero offset shows that vibrato adds to period_offset instead of
        // replacing it.
        channel.period_offset = 1000;
        auto_vibrato(channel, instrument);
        EXPECT_EQ(channel.period_offset, 1000 + c.offset)
            << "type " << int{c.type} << " pos " << c.pos;
        EXPECT_EQ(channel.auto_vibrato_pos, (c.pos + 1) % 256);
        EXPECT_EQ(channel.update_flags, UPDATE_FREQUENCY);
    }
}

// The rate is 0, so the square wave stays at its +64 and only the sweep changes the result. The
// depth is scaled by counter / 4 before the counter moves, giving 0, 16, 32, 48 and then the full
// 64; the counter stops at 4.
TEST(AutoVibrato, SweepGrowsFromNothingAndShiftsTowardMinusInfinity) {
    Instrument instrument{};
    instrument.vibrato_type = 1;
    instrument.vibrato_depth = 64;
    instrument.vibrato_sweep = 4;
    MusicChannel channel{};
    for (int32_t expected : {0, 16, 32, 48, 64, 64}) {
        channel.period_offset = 0;
        auto_vibrato(channel, instrument);
        EXPECT_EQ(channel.period_offset, expected);
    }
    EXPECT_EQ(channel.auto_vibrato_sweep, 4);

    // -1/64 of a unit becomes -1, not 0.
    Instrument shallow{};
    shallow.vibrato_type = 2;
    shallow.vibrato_depth = 1;
    MusicChannel ch{};
    ch.auto_vibrato_pos = 2;
    auto_vibrato(ch, shallow);
    EXPECT_EQ(ch.period_offset, -1);

    // The position wraps into 0..255.
    Instrument fast{};
    fast.vibrato_rate = 200;
    MusicChannel moving{};
    moving.auto_vibrato_pos = 100;
    auto_vibrato(moving, fast);
    EXPECT_EQ(moving.auto_vibrato_pos, 44);
}

TEST(AutoVibrato, TheEmptyInstrumentAddsNothingButStillAsksForTheFrequency) {
    MusicChannel channel{};
    channel.period_offset = -12;
    auto_vibrato(channel, empty_instrument);
    EXPECT_EQ(channel.period_offset, -12);
    EXPECT_EQ(channel.update_flags, UPDATE_FREQUENCY);
}

// A channel bound to a fresh voice 0, with everything at full scale.
class UpdateVoice : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < voice_count; ++i) {
            voices[i] = MixVoice{};
            voices[i].index = i;
            // A nonzero start value lets tests that expect an increment of 0 show that the update
            // wrote it.
            voices[i].increment = 1;
        }
        channel = MusicChannel{};
        channel.voice = &voices[0];
        channel.volume = 64;
        channel.volume_env_value = 64;
        channel.fadeout_volume = 65536;
        channel.pan = 128;
        // 32 is the neutral middle of the panning envelope and leaves the channel's pan as it is.
        channel.panning_env_value = 32;
        module = Module{};
        module.global_volume = 64;
        sample = Sample{};
        sample.length = 1000;
        sample.loop_start = 0;
        sample.loop_length = 1000;
        sample.loop_mode = 1;
    }

    // Replaces the pending flags instead of adding to them, so one call applies just the updates
    // it names.
    void push(uint8_t flags) {
        channel.update_flags = flags;
        update_voice(channel, &sample, module);
    }

    MusicChannel channel{};
    Module module{};
    Sample sample{};
};

// Mode 1 is linear: 768 units make an octave, so 3840 gives twice the 8363 Hz of 4608, and 64
// units make a semitone. Mode 0 divides 14317056 by the period and truncates toward zero, so -1712
// gives -8362. The offset acts in opposite directions: mode 0 adds it to the period (1700 + 12 =
// 1712), while mode 1 subtracts it, so +64 raises 8363 to 8860.
TEST_F(UpdateVoice, FrequenciesInBothModes) {
    struct Case {
        uint16_t flags;
        int32_t period;
        int32_t offset;
        int32_t frequency;
    };
    const Case cases[] = {
        {1, 4608, 0, 8363},  {1, 3840, 0, 16726}, {1, 5376, 0, 4181},   {1, 7680, 0, 522},
        {1, 4608, 64, 8860}, {0, 1712, 0, 8362},  {0, 856, 0, 16725},   {0, 428, 0, 33451},
        {0, 27392, 0, 522},  {0, 1700, 12, 8362}, {0, -1712, 0, -8362},
    };
    for (const Case& c : cases) {
        module.flags = c.flags;
        channel.period = c.period;
        channel.period_offset = c.offset;
        push(UPDATE_FREQUENCY);
        EXPECT_EQ(voices[0].frequency, c.frequency) << "period " << c.period << " mode " << c.flags;
    }
}

// The step is frequency / 44100 source frames per output frame, split into whole frames and a
// fraction in units of 2^-32. For 44188 Hz that is 1 whole frame and 88 / 44100 * 2^32 = 8570456.
// The limits apply to the step alone: voices[0].frequency still reports 50 or 14317056, while the
// step is taken from 100 Hz or from 256 * 44100 - 1.
TEST_F(UpdateVoice, StepsAsFixedPoint) {
    struct Case {
        int32_t period;  // Amiga
        int32_t frequency;
        int32_t increment;
        uint32_t increment_frac;
    };
    const Case cases[] = {
        {1712, 8362, 0, 814388129},
        {1711, 8367, 0, 814875087},
        {286341, 50, 0, 9739154},  // below the floor: steps as 100 Hz
        {324, 44188, 1, 8570456},
        {1, 14317056, 255, 4294869904u},  // held just below 256 frames per output frame
    };
    for (const Case& c : cases) {
        channel.period = c.period;
        push(UPDATE_FREQUENCY);
        EXPECT_EQ(voices[0].frequency, c.frequency) << "period " << c.period;
        EXPECT_EQ(voices[0].increment, c.increment) << "period " << c.period;
        EXPECT_EQ(voices[0].increment_frac, c.increment_frac) << "period " << c.period;
    }
}

// The multiplication stands in for floor(f * 2^32 / rate) and must agree with it for every
// frequency the voice update lets through (100 .. 256 * rate - 1): every one at the reference
// rate; elsewhere the ends of each whole-frame stretch, a stride through the range, and the
// hardest numerators, those whose remainder is rate - 1 (there the rounding has no room).
TEST(StepScale, EqualsTheDivisionForEveryFrequencyInRange) {
    // The result holds whole frames in its upper 32 bits and the fraction in its lower 32. The
    // largest f used is below 256 * 192000, under 2^26, so the shift by 32 fits in 64 bits.
    auto divided = [](uint64_t f, int32_t rate) { return (f << 32) / static_cast<uint64_t>(rate); };
    const StepScale reference(mix_rate);
    int mismatches = 0;
    // Over eleven million frequencies are compared, so mismatches are counted in plain code and
    // only the first four are reported; the total is checked at the end of the test.
    for (uint32_t f = 100; f < 256 * mix_rate; ++f) {
        if (reference.step(f) != divided(f, mix_rate) && ++mismatches < 5) {
            ADD_FAILURE() << "f " << f;
        }
    }
    for (int32_t rate : {8000, 8191, 11025, 22050, 32000, 48000, 65536, 88200, 96000, 131071,
                         176400, 191999, 192000}) {
        const StepScale scale(rate);
        const uint32_t top = 256 * static_cast<uint32_t>(rate) - 1;
        std::vector<uint32_t> fs = {100, top};
        for (uint32_t k = 1; k < 256; ++k) {
            // The whole-frame part changes at multiples of the rate, so a result off by one there
            // would spill into the upper half.
            for (uint32_t f : {k * rate - 1, k * rate, k * rate + 1}) fs.push_back(f);
        }
        for (uint32_t f = 100; f <= top; f += 997) fs.push_back(f);
        // f * 2^32 = rate - 1 (mod rate): f0 below the rate, then every f0 + k * rate.
        uint64_t f0 = 0;
        while (f0 < static_cast<uint64_t>(rate) && (f0 << 32) % rate != uint64_t(rate) - 1) ++f0;
        // For an even rate no such f0 exists: f * 2^32 leaves an even remainder and rate - 1 is
        // odd. The search then stops at f0 == rate and this loop adds nothing. For 8191 it finds
        // 8063, since 2^32 leaves 64 and 64 * 8063 = 63 * 8191 - 1.
        for (uint64_t f = f0; f0 < static_cast<uint64_t>(rate) && f <= top; f += rate) {
            fs.push_back(static_cast<uint32_t>(f));
        }
        for (uint32_t f : fs) {
            ASSERT_EQ(scale.step(f), divided(f, rate)) << "rate " << rate << " f " << f;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(UpdateVoice, StepForTheLinearMiddleC) {
    module.flags = 1;
    channel.period = 4608;
    push(UPDATE_FREQUENCY);
    EXPECT_EQ(voices[0].increment, 0);
    EXPECT_EQ(voices[0].increment_frac, 814485521u);
}

TEST_F(UpdateVoice, PitchesFarOutOfRangeNeverOverflow) {
    module.flags = 1;
    // Even -20000 is 24608 units above the 8363 Hz pitch, a little over 32 octaves, so the
    // frequency must saturate before it is turned into a 32-bit integer.
    for (int32_t period : {-100000, INT32_MIN, -20000}) {
        channel.period = period;
        push(UPDATE_FREQUENCY);
        EXPECT_EQ(voices[0].frequency, INT32_MAX);
        EXPECT_EQ(voices[0].increment, 255);
        EXPECT_EQ(voices[0].increment_frac, 4294869904u);
    }
    // Sums that leave 32 bits are taken whole.
    channel.period = INT32_MIN + 10;
    channel.period_offset = INT32_MAX;
    push(UPDATE_FREQUENCY);
    EXPECT_EQ(voices[0].frequency, INT32_MAX);
    module.flags = 0;
    channel.period = INT32_MAX;
    // The sum is 2^31, which would turn negative in 32 bits. Taken whole, it gives a frequency of
    // 0, and the step falls back to the 100 Hz floor.
    channel.period_offset = 1;
    push(UPDATE_FREQUENCY);
    EXPECT_EQ(voices[0].frequency, 0);
    EXPECT_EQ(voices[0].increment_frac, 9739154u);
    module.flags = 1;
    channel.period = 2000000;
    channel.period_offset = 0;
    push(UPDATE_FREQUENCY);
    EXPECT_EQ(voices[0].frequency, 0);
    EXPECT_EQ(voices[0].increment_frac, 9739154u);
}

// The test for zero looks at period + offset in both modes, even though linear mode subtracts the
// offset when it computes a pitch: 100 and -100 are dropped there too. The update clears its own
// frequency flag and leaves the volume flag set, and the voice keeps the 8362 Hz from the first
// push.
TEST_F(UpdateVoice, ZeroPitchDropsTheFrequencyUpdateAndKeepsTheStep) {
    channel.period = 1712;
    push(UPDATE_FREQUENCY);
    const uint32_t frac = voices[0].increment_frac;
    for (uint16_t mode : {0, 1}) {
        module.flags = mode;
        channel.period = 100;
        channel.period_offset = -100;
        push(UPDATE_FREQUENCY | UPDATE_VOLUME);
        EXPECT_EQ(channel.update_flags, UPDATE_VOLUME);
        EXPECT_EQ(voices[0].frequency, 8362);
        EXPECT_EQ(voices[0].increment_frac, frac);
    }
}

// Full scale comes to 127, half of 255 rounded down, and each factor scales it: half the envelope
// and half the fadeout give 31. A channel volume above 64 is not cut, so 80 gives 159, while a
// negative sum such as 10 - 30 is held at 0.
TEST_F(UpdateVoice, VolumeAndTargets) {
    struct Case {
        int32_t volume;
        int32_t offset;
        int32_t env;
        int32_t fadeout;
        int32_t global;
        int32_t vol;
    };
    const Case cases[] = {
        {64, 0, 64, 65536, 64, 127}, {32, 0, 64, 65536, 64, 63},  {64, -64, 64, 65536, 64, 0},
        {64, 0, 32, 32768, 64, 31},  {64, 0, 64, 65536, 1, 1},    {80, 0, 64, 65536, 64, 159},
        {64, 0, 64, 65536, 0, 0},    {10, -30, 64, 65536, 64, 0},
    };
    for (const Case& c : cases) {
        channel.volume = c.volume;
        channel.volume_offset = c.offset;
        channel.volume_env_value = c.env;
        channel.fadeout_volume = c.fadeout;
        module.global_volume = c.global;
        // A volume update takes the pan stored in the voice, not channel.pan. The centre check
        // after the loop relies on this value still being there.
        voices[0].mix_pan = 128;
        push(UPDATE_VOLUME);
        EXPECT_EQ(voices[0].volume, c.vol) << "volume " << c.volume;
        EXPECT_EQ(voices[0].mix_volume, c.vol);
        EXPECT_EQ(voices[0].left_target, 127 * c.vol / 255);
        EXPECT_EQ(voices[0].right_target, 128 * c.vol / 255);
    }
    // Full volume at centre: 63 on each side.
    channel = MusicChannel{};
    channel.voice = &voices[0];
    channel.volume = 64;
    channel.volume_env_value = 64;
    channel.fadeout_volume = 65536;
    module.global_volume = 64;
    push(UPDATE_VOLUME);
    EXPECT_EQ(voices[0].left_target, 63);
    EXPECT_EQ(voices[0].right_target, 63);
}

// The envelope moves the pan by (env - 32) times a width, the distance to the nearer edge divided
// by 32 and truncated first. At pan 48 the width is 48 / 32 = 1, so env 64 gives 48 + 32 = 80,
// where multiplying first would give 96. At 0 and 255 the width is 0 and the envelope has no
// effect. Pans outside 0..255 end at the nearer edge.
TEST_F(UpdateVoice, PanningWithTheEnvelope) {
    struct Case {
        int32_t pan;
        int32_t env;
        int32_t final_pan;
    };
    const Case cases[] = {
        {128, 0, 0},    {128, 64, 255},     {128, 32, 128},      {48, 64, 80},
        {48, 0, 16},    {0, 64, 0},         {255, 0, 255},       {-40, 32, 0},
        {300, 32, 255}, {INT32_MIN, 64, 0}, {INT32_MAX, 0, 255},
    };
    for (const Case& c : cases) {
        channel.pan = c.pan;
        channel.panning_env_value = c.env;
        // The side targets come from the volume stored in the voice, so a pan update alone must
        // recompute both.
        voices[0].mix_volume = 127;
        push(UPDATE_PAN);
        EXPECT_EQ(voices[0].pan, c.final_pan) << "pan " << c.pan << " env " << c.env;
        EXPECT_EQ(voices[0].mix_pan, c.final_pan);
        EXPECT_EQ(voices[0].left_target, (255 - c.final_pan) * 127 / 255);
        EXPECT_EQ(voices[0].right_target, 127 * c.final_pan / 255);
    }
}

// The leftover level of 5000 does not make the voice count as sounding: it restarts on voice 0,
// and its partner, voice 32, stays unused. The start offset is consumed, so a later trigger does
// not reuse it.
TEST_F(UpdateVoice, TriggerOnASilentVoiceRestartsItInPlace) {
    voices[0].start_offset = 300;
    voices[0].position = 77;
    voices[0].direction = 2;
    voices[0].left_level = 5000;
    voices[0].ramp_frames = 9;
    push(UPDATE_TRIGGER);
    EXPECT_EQ(channel.voice, &voices[0]);
    EXPECT_EQ(voices[0].sample, &sample);
    EXPECT_EQ(voices[0].position, 300u);
    EXPECT_EQ(voices[0].start_offset, 0u);
    EXPECT_EQ(voices[0].direction, 1);
    EXPECT_EQ(voices[0].left_level, 0);
    EXPECT_EQ(voices[0].ramp_frames, 0);
    EXPECT_EQ(voices[32].sample, nullptr);
}

TEST_F(UpdateVoice, StartOffsetsAtOrBeyondTheLoopEndStartAtZero) {
    // The playable end is 200 + 400 = 600 although the sample holds 1000 frames, so 599 is the
    // last valid start. The offset near 2^32 checks that the comparison does not wrap.
    sample.loop_start = 200;
    sample.loop_length = 400;
    struct Case {
        uint32_t offset;
        uint32_t position;
    };
    for (const Case& c : {Case{599, 599}, Case{600, 0}, Case{0xFFFFFF00u, 0}}) {
        voices[0] = MixVoice{};
        channel.voice = &voices[0];
        voices[0].start_offset = c.offset;
        push(UPDATE_TRIGGER);
        EXPECT_EQ(voices[0].position, c.position) << "offset " << c.offset;
    }
    // The shared empty sample has nothing to start in.
    voices[0] = MixVoice{};
    channel.voice = &voices[0];
    voices[0].start_offset = 5;
    channel.update_flags = UPDATE_TRIGGER;
    // Called directly because push always passes the fixture's own sample.
    update_voice(channel, &empty_sample, module);
    EXPECT_EQ(voices[0].sample, &empty_sample);
    EXPECT_EQ(voices[0].position, 0u);
}

// Voices work in pairs 32 apart, here 3 and 35. A trigger on a sounding voice hands the channel to
// the partner, so the old note can fade out while the new one fades in, avoiding a hard cut.
TEST_F(UpdateVoice, TriggersAlternateBetweenTheVoicePair) {
    Sample other = sample;
    channel.voice = &voices[3];
    voices[3].sample = &other;
    voices[3].position = 400;
    voices[3].position_frac = 123;
    voices[3].increment = 0;
    voices[3].increment_frac = 555;
    voices[3].mix_volume = 100;
    voices[3].mix_pan = 55;
    // The targets match volume 100 at pan 55: 200 * 100 / 255 = 78 on the left and 55 * 100 / 255
    // = 21 on the right. The levels hold the same values times 256, so the voice has finished its
    // ramp.
    voices[3].volume = 100;
    voices[3].left_target = 78;
    voices[3].right_target = 21;
    voices[3].left_level = 78 * 256;
    voices[3].right_level = 21 * 256;

    push(UPDATE_TRIGGER);
    // The old note plays on where it was, on its way to silence.
    EXPECT_EQ(voices[3].sample, &other);
    EXPECT_EQ(voices[3].position, 400u);
    EXPECT_EQ(voices[3].left_level, 78 * 256);
    EXPECT_EQ(voices[3].volume, 0);
    EXPECT_EQ(voices[3].mix_volume, 0);
    EXPECT_EQ(voices[3].left_target, 0);
    EXPECT_EQ(voices[3].right_target, 0);
    EXPECT_EQ(voices[3].index, 3);
    // The new note starts on the partner, from silence toward the old note's targets and step.
    ASSERT_EQ(channel.voice, &voices[35]);
    // The index belongs to the slot, not to the note, so it must survive the state being carried
    // over from the partner.
    EXPECT_EQ(voices[35].index, 35);
    EXPECT_EQ(voices[35].sample, &sample);
    EXPECT_EQ(voices[35].position, 0u);
    EXPECT_EQ(voices[35].position_frac, 0u);
    EXPECT_EQ(voices[35].left_level, 0);
    EXPECT_EQ(voices[35].right_level, 0);
    EXPECT_EQ(voices[35].left_target, 78);
    EXPECT_EQ(voices[35].right_target, 21);
    EXPECT_EQ(voices[35].mix_pan, 55);
    EXPECT_EQ(voices[35].increment_frac, 555u);

    // The next note moves back to voice 3, overwriting what it still held.
    push(UPDATE_TRIGGER | UPDATE_VOLUME);
    ASSERT_EQ(channel.voice, &voices[3]);
    EXPECT_EQ(voices[3].index, 3);
    EXPECT_EQ(voices[3].sample, &sample);
    // The fixture's channel.pan is 128, but no pan update was asked for, so 55 is carried through
    // both switches.
    EXPECT_EQ(voices[3].mix_pan, 55);
    EXPECT_EQ(voices[3].volume, 127);
    EXPECT_EQ(voices[3].left_target, 200 * 127 / 255);
    EXPECT_EQ(voices[35].left_target, 0);
    EXPECT_EQ(voices[35].sample, &sample);
}

// Unlike a trigger, a rewind discards the start offset of 12 instead of starting there, leaves
// direction at 2 and stays on the same voice.
TEST_F(UpdateVoice, RewindKeepsTheSampleAndDirection) {
    voices[0].sample = &sample;
    voices[0].position = 700;
    voices[0].position_frac = 99;
    voices[0].start_offset = 12;
    voices[0].direction = 2;
    push(UPDATE_REWIND);
    EXPECT_EQ(voices[0].sample, &sample);
    EXPECT_EQ(voices[0].position, 0u);
    EXPECT_EQ(voices[0].position_frac, 0u);
    EXPECT_EQ(voices[0].start_offset, 0u);
    EXPECT_EQ(voices[0].direction, 2);
    EXPECT_EQ(channel.voice, &voices[0]);
}

}  // namespace
}  // namespace yolka
