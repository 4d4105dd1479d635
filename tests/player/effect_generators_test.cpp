/*
 * Checks the per-tick effect generators by setting the few fields each one reads on a zeroed
 * MusicChannel, calling it, and comparing what it wrote. Vibrato writes period_offset, and tremolo
 * and tremor write volume_offset, all leaving the base value alone, while tone portamento moves
 * the period itself. Each generator also has to raise the update flag for what it changed. Vibrato
 * needs a separate call to move its position, whereas tremolo moves on within its own call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "channels.h"
#include "replay.h"

namespace yolka {
namespace {

TEST(Vibrato, OffsetsByWaveformAndPosition) {
    // Depth 15: d = ((a * 15) >> 5) with the low two bits cleared; minus on the upper half.
    struct Case {
        uint8_t waveforms;
        int8_t pos;
        int32_t offset;
    };
    // Square at position 8: (255 * 15) >> 5 = 119, and clearing the low two bits leaves 116,
    // negated because the position is not below zero. The cases 0x07 and 0x30 match 0x03 and 0x00,
    // so neither bit 2 nor the high nibble, which belongs to tremolo, may change the result.
    const Case cases[] = {
        {0x00, 0, 0},     {0x00, 1, -8},   {0x00, 8, -84},   {0x00, 16, -116}, {0x00, -16, 116},
        {0x00, -32, 0},   {0x00, -8, 84},  {0x01, -32, 116}, {0x01, -1, 0},    {0x01, 5, -16},
        {0x01, 31, -116}, {0x02, 8, -116}, {0x02, -3, 116},  {0x03, 8, -116},  {0x07, 8, -116},
        {0x30, 8, -84},   {0x21, 5, -16},  {0x04, 16, -116},
    };
    for (const Case& c : cases) {
        MusicChannel channel{};
        channel.waveforms = c.waveforms;
        channel.vibrato_pos = c.pos;
        channel.vibrato_depth = 15;
        // A nonzero speed, so that a position moved by apply_vibrato would show in the check
        // below.
        channel.vibrato_speed = 9;
        // A stale value, to prove that the offset is replaced and not added to, even where the
        // wave is 0.
        channel.period_offset = 999;
        apply_vibrato(channel);
        EXPECT_EQ(channel.period_offset, c.offset)
            << "waveforms " << int{c.waveforms} << " pos " << int{c.pos};
        EXPECT_EQ(channel.vibrato_pos, c.pos);  // only the later ticks move it
        EXPECT_EQ(channel.update_flags, UPDATE_FREQUENCY);
    }
}

TEST(Vibrato, DepthScalesTheWave) {
    struct Case {
        uint8_t depth;
        int32_t offset;
    };
    // Square wave (255) at a positive position.
    for (const Case& c : {Case{0, 0}, Case{1, -4}, Case{4, -28}, Case{8, -60}, Case{15, -116}}) {
        // Depth 4 gives (255 * 4) >> 5 = 31, cut to 28; depth 1 gives 7, cut to 4.
        MusicChannel channel{};
        channel.waveforms = 2;
        channel.vibrato_pos = 3;
        channel.vibrato_depth = c.depth;
        apply_vibrato(channel);
        EXPECT_EQ(channel.period_offset, c.offset) << "depth " << int{c.depth};
    }
}

TEST(Vibrato, PositionAdvanceWrapsInto64Steps) {
    struct Case {
        int8_t pos;
        uint8_t speed;
        int8_t next;
    };
    // Positions stay in -32..31: 31 + 1 becomes -32, and 28 + 15 = 43 becomes 43 - 64 = -21.
    const Case cases[] = {
        {0, 4, 4}, {31, 1, -32}, {28, 15, -21}, {-32, 0, -32}, {-5, 15, 10}, {27, 4, 31},
    };
    for (const Case& c : cases) {
        MusicChannel channel{};
        channel.vibrato_pos = c.pos;
        channel.vibrato_speed = c.speed;
        advance_vibrato(channel);
        EXPECT_EQ(channel.vibrato_pos, c.next) << "pos " << int{c.pos} << " speed " << int{c.speed};
    }
}

TEST(Vibrato, TickZeroAndTickOneShareAPosition) {
    MusicChannel channel{};
    channel.vibrato_pos = 4;
    channel.vibrato_speed = 4;
    channel.vibrato_depth = 8;
    apply_vibrato(channel);  // tick 0
    const int32_t first = channel.period_offset;
    apply_vibrato(channel);  // tick 1 reads the same position, then moves on
    EXPECT_EQ(channel.period_offset, first);
    advance_vibrato(channel);
    apply_vibrato(channel);
    EXPECT_NE(channel.period_offset, first);
    EXPECT_EQ(channel.vibrato_pos, 8);
}

TEST(Tremolo, OffsetsAndLimits) {
    struct Case {
        uint8_t waveforms;
        int8_t pos;
        uint8_t depth;
        int32_t volume;
        int32_t offset;
    };
    // The high nibble picks the waveform. Unlike vibrato, the low bits are kept, so 59 stands as
    // it is. The limits apply to the sum of volume and offset: at volume 60 a swing of +59 would
    // reach 119, so only 4 is left.
    const Case cases[] = {
        {0x20, 5, 15, 0, 59},      // square: (255 * 15) >> 6
        {0x20, 5, 15, 60, 4},      // held at 64
        {0x20, -5, 15, 60, -59},   //
        {0x20, -5, 15, 10, -10},   // held at 0
        {0x30, 8, 15, 0, 42},      // waveform 3 is the sine for tremolo
        {0x00, 8, 15, 0, 42},      //
        {0x00, -16, 8, 64, -31},   //
        {0x10, -1, 15, 64, -1},    // ramp: 7 at -1
        {0x10, -32, 15, 64, -59},  // ramp: 255 at -32
        {0x12, 16, 4, 0, 8},       // the vibrato nibble does not matter
        {0x40, 16, 15, 0, 59},     // nibble 4 keeps the sine
        {0x20, 0, 15, 80, -16},    // a volume above 64 is pulled back to 64
    };
    for (const Case& c : cases) {
        MusicChannel channel{};
        channel.waveforms = c.waveforms;
        channel.tremolo_pos = c.pos;
        channel.tremolo_depth = c.depth;
        channel.volume = c.volume;
        apply_tremolo(channel);
        EXPECT_EQ(channel.volume_offset, c.offset)
            << "waveforms " << int{c.waveforms} << " pos " << int{c.pos};
        EXPECT_EQ(channel.update_flags, UPDATE_VOLUME);
    }
}

TEST(Tremolo, MovesOnAndNeverLeavesTheVolumeRange) {
    MusicChannel channel{};
    // Close enough to the top that the wave's upper half runs into the limit of 64.
    channel.volume = 60;
    channel.tremolo_depth = 15;
    channel.tremolo_speed = 5;
    std::vector<int> positions;
    for (int tick = 0; tick < 200; ++tick) {
        // Recorded before the call, so positions[n] is the position after n steps.
        positions.push_back(channel.tremolo_pos);
        channel.volume_offset = 0;
        apply_tremolo(channel);
        EXPECT_LE(channel.volume + channel.volume_offset, 64);
        EXPECT_GE(channel.volume + channel.volume_offset, 0);
    }
    EXPECT_EQ(positions[1], 5);
    EXPECT_EQ(positions[7], -29);  // 35 wraps by 64
}

TEST(Tremor, OnAndOffTicks) {
    struct Case {
        uint8_t on;
        uint8_t off;
        std::vector<bool> silent;
    };
    // Each list is one run of consecutive ticks. With 2 on and 1 off the pattern repeats every
    // three ticks; with no off ticks the note never goes silent.
    const Case cases[] = {
        {2, 1, {false, false, true, false, false, true, false}},
        {1, 3, {false, true, true, true, false, true}},
        {0, 0, {true, true, true, true}},  // T00 without an earlier parameter
        {3, 0, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        MusicChannel channel{};
        channel.volume = 40;
        channel.tremor_on = c.on;
        channel.tremor_off = c.off;
        // The channel is kept across the ticks because the place in the on/off cycle has to carry
        // over; only the two outputs are cleared. Silence is an offset of minus the volume, here
        // -40. The flag is expected on audible ticks too, since the volume must come back after a
        // silent one.
        for (size_t tick = 0; tick < c.silent.size(); ++tick) {
            channel.volume_offset = 0;
            channel.update_flags = 0;
            apply_tremor(channel);
            EXPECT_EQ(channel.volume_offset, c.silent[tick] ? -40 : 0)
                << "on " << int{c.on} << " off " << int{c.off} << " tick " << tick;
            EXPECT_EQ(channel.update_flags, UPDATE_VOLUME);
        }
    }
}

TEST(TonePorta, StepsTowardTheTargetAndStops) {
    struct Case {
        int32_t period;
        int32_t target;
        uint8_t speed;
        int32_t next;
    };
    // A step is four times the speed, so 1000 moves to 1040 at speed 10. From 1090 the step would
    // pass 1100, so it stops on the target. In the last two cases a plain 32-bit addition would
    // overflow, yet the period must still land on the target.
    const Case cases[] = {
        {1000, 1100, 10, 1040},
        {1090, 1100, 10, 1100},
        {1100, 1000, 10, 1060},
        {1010, 1000, 10, 1000},
        {1000, 1000, 10, 1000},
        {1000, 1100, 0, 1000},
        {1000, 5000, 255, 2020},
        {INT32_MAX - 3, INT32_MAX, 255, INT32_MAX},
        {INT32_MIN + 3, INT32_MIN, 255, INT32_MIN},
    };
    for (const Case& c : cases) {
        MusicChannel channel{};
        channel.period = c.period;
        channel.porta_target = c.target;
        channel.porta_speed = c.speed;
        tone_porta_step(channel);
        EXPECT_EQ(channel.period, c.next) << "from " << c.period << " to " << c.target;
        EXPECT_EQ(channel.porta_target, c.target);
        // Expected even when the period did not move, as with speed 0 or a target already reached.
        EXPECT_EQ(channel.update_flags, UPDATE_FREQUENCY);
    }
}

}  // namespace
}  // namespace yolka
