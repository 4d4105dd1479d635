#include "mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "player/player.h"
#include "resonant_filter.h"

namespace yolka {
namespace {

constexpr float gain_unit = 0.003921569f;
constexpr uint32_t frac_max = 0xFFFFFFFFu;

// A sample whose frame i holds 100 * (i + 1), so an output names the frame it came from, with
// room for length + 8 frames and the guard frame written as the loader writes it.
struct TestSample {
    std::vector<int16_t> frames;
    Sample sample{};

    TestSample(uint32_t length, uint8_t mode, uint32_t loop_start = 0, uint32_t loop_length = 0) {
        frames.assign(length + 8, 0);
        for (uint32_t i = 0; i < length; ++i) frames[i] = static_cast<int16_t>(100 * (i + 1));
        if (mode == 1) {
            loop_start = 0;
            loop_length = length;
        }
        const uint32_t end = loop_start + loop_length;
        if (mode == 2) frames[end] = frames[loop_start];
        if ((mode & 4) != 0) frames[end] = frames[end - 1];
        sample.data = frames.data();
        sample.length = length;
        sample.loop_start = loop_start;
        sample.loop_length = loop_length;
        sample.loop_mode = mode;
        sample.bits = 16;
    }
};

class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ramp_length = 128;
        ramp_reciprocal = 1 / 128.f;
        for (int i = 0; i < voice_count; ++i) {
            voices[i] = MixVoice{};
            voices[i].index = i;
            voices[i].increment = 1;
        }
    }

    // Voice 0 playing `s` from `position` at volume `target` on both sides, no ramp pending.
    static MixVoice& start(Sample& s, uint32_t position, int32_t target, uint32_t increment = 1,
                           uint32_t increment_frac = 0) {
        MixVoice& v = voices[0];
        v = MixVoice{};
        v.sample = &s;
        v.position = position;
        v.position_frac = 0;
        v.direction = 1;
        v.increment = static_cast<int32_t>(increment);
        v.increment_frac = increment_frac;
        v.left_target = v.right_target = target;
        v.ramp_left_target = v.ramp_right_target = target;
        v.left_level = v.right_level = target * 256;
        return v;
    }
};

struct State {
    uint32_t position;
    uint32_t frac;
    int32_t direction;
};

std::ostream& operator<<(std::ostream& o, const State& s) {
    return o << s.position << "+" << s.frac << (s.direction == 1 ? " fwd" : " back");
}

bool operator==(const State& a, const State& b) {
    return a.position == b.position && a.frac == b.frac && a.direction == b.direction;
}

State state_of(const MixVoice& v) {
    return {v.position, v.position_frac, v.direction == 1 ? 1 : 2};
}

TEST_F(MixerTest, OneShotAddsEveryFrameThenStops) {
    TestSample s(10, 1);
    start(s.sample, 0, 64);
    std::vector<float> buf(2 * 16, 0.0f);
    mix_voices(buf.data(), 16);
    const float gain = 64.0f * gain_unit;
    for (int k = 0; k < 16; ++k) {
        const float expected = k < 10 ? static_cast<float>(100 * (k + 1)) * gain : 0.0f;
        EXPECT_EQ(buf[2 * k], expected) << k;
        EXPECT_EQ(buf[2 * k + 1], expected) << k;
    }
    EXPECT_EQ(voices[0].sample, nullptr);
    EXPECT_EQ(voices[0].position, 0u);
    EXPECT_EQ(voices[0].position_frac, 0u);
}

// ProTracker's sample swap: the next sample takes over where the playing one (or its loop)
// ends and plays its own loop; one without a loop leaves silence. Heard or silent alike.
TEST_F(MixerTest, SwappedSampleTakesOverWhereThePlayingOneEnds) {
    struct Case {
        const char* name;
        uint8_t mode;  // of the playing sample: 2 looped 4..8, 1 one-shot of 8
        uint8_t next_mode;
        std::vector<int> frames;  // read from the playing sample (>= 0) or the next (-1 - frame)
    };
    const Case cases[] = {
        {"loop end to a loop", 2, 2, {6, 7, -3, -4, -5, -3, -4, -5}},
        {"sample end to a loop", 1, 2, {6, 7, -3, -4, -5, -3, -4, -5}},
        {"loop end to a one-shot", 2, 1, {6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t target : {64, 0}) {
            TestSample playing(8, c.mode, 4, 4);
            TestSample next(6, c.next_mode, 2, 3);
            for (int16_t& f : next.frames) f = static_cast<int16_t>(-f);
            MixVoice& v = start(playing.sample, 6, target);
            v.next_sample = &next.sample;
            std::vector<float> buf(2 * 8, 0.0f);
            mix_voices(buf.data(), 8);
            const float gain = static_cast<float>(target) * gain_unit;
            for (size_t k = 0; k < 8; ++k) {
                float expected = 0.0f;
                if (k < c.frames.size()) {
                    const int f = c.frames[k];
                    expected = static_cast<float>(f >= 0 ? 100 * (f + 1) : 100 * f) * gain;
                }
                EXPECT_EQ(buf[2 * k], expected) << k;
            }
            EXPECT_EQ(v.next_sample, nullptr);
            EXPECT_EQ(v.sample, c.next_mode == 2 ? &next.sample : nullptr);
        }
    }
}

TEST_F(MixerTest, AddsToWhatTheBufferHolds) {
    TestSample s(10, 1);
    start(s.sample, 2, 127);
    voices[0].right_target = voices[0].ramp_right_target = 0;
    voices[0].right_level = 0;
    std::vector<float> buf = {1.5f, -2.0f};
    mix_voices(buf.data(), 1);
    EXPECT_EQ(buf[0], 1.5f + 300.0f * (127.0f * gain_unit));
    EXPECT_EQ(buf[1], -2.0f);
}

// Frame indices the voice reads, one frame per call and all in one call.
struct IndexCase {
    const char* name;
    uint8_t mode;
    uint32_t loop_start, loop_length, length;
    uint32_t position;
    std::vector<int> frames;
};

TEST_F(MixerTest, LoopedVoicesReadTheExpectedFrames) {
    const std::vector<IndexCase> cases = {
        {"forward 4..8", 2, 4, 4, 8, 0, {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4}},
        {"forward 4..8 in a longer sample", 2, 4, 4, 12, 6, {6, 7, 4, 5, 6, 7, 4, 5}},
        {"forward loop of one frame", 2, 3, 1, 5, 1, {1, 2, 3, 3, 3, 3}},
        {"ping-pong 4..8 from 6", 4, 4, 4, 8, 6, {6, 7, 7, 7, 6, 5, 4, 5, 6, 7, 7, 7, 6}},
        {"ping-pong 0..3 from 0", 4, 0, 3, 3, 0, {0, 1, 2, 2, 2, 1, 0, 1, 2, 2}},
        // Turning half a frame early (IT's): a round trip of 2L - 1 frames, the last frame twice.
        {"early ping-pong 4..8 from 6", 12, 4, 4, 8, 6, {6, 7, 7, 6, 5, 4, 5, 6, 7, 7, 6, 5, 4}},
        {"early ping-pong 0..3 from 0", 12, 0, 3, 3, 0, {0, 1, 2, 2, 1, 0, 1, 2, 2, 1}},
    };
    for (const IndexCase& c : cases) {
        for (int per_call : {1, 3, static_cast<int>(c.frames.size())}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << per_call << " per call");
            TestSample s(c.length, c.mode, c.loop_start, c.loop_length);
            start(s.sample, c.position, 255 / 2);  // gain ~1/2
            std::vector<float> buf(2 * c.frames.size(), 0.0f);
            for (size_t k = 0; k < c.frames.size(); k += per_call) {
                const int n = std::min<int>(per_call, static_cast<int>(c.frames.size() - k));
                mix_voices(buf.data() + 2 * k, n);
            }
            for (size_t k = 0; k < c.frames.size(); ++k) {
                // Backward positions carry a fraction of 1 - 2^-32; the guard frame or the next
                // frame pulls the value a hair toward it, so compare to the nearest frame.
                const float value = buf[2 * k] / (127.0f * gain_unit);
                EXPECT_NEAR(value, 100.0f * (c.frames[k] + 1), 0.5f) << "frame " << k;
            }
            ASSERT_EQ(voices[0].sample, &s.sample);
        }
    }
}

struct StateCase {
    const char* name;
    uint8_t mode;
    uint32_t loop_start, loop_length, length;
    State from;
    uint32_t increment, increment_frac;
    std::vector<State> after;  // state after each frame
};

TEST_F(MixerTest, PositionsAndDirectionsFrameByFrame) {
    const std::vector<StateCase> cases = {
        {"ping-pong reflects at the end to 8 - 2^-32",
         4,
         4,
         4,
         8,
         {6, 0, 1},
         1,
         0,
         {{7, 0, 1},
          {7, frac_max, 2},
          {6, frac_max, 2},
          {5, frac_max, 2},
          {4, frac_max, 2},
          {4, 0, 1},
          {5, 0, 1}}},
        {"a step of 5 over a loop of 2 reflects twice, then three times",
         4,
         4,
         2,
         8,
         {4, 0, 1},
         5,
         0,
         {{5, 0, 1}, {5, frac_max, 2}}},
        {"forward loop keeps the fraction when it wraps",
         2,
         2,
         3,
         6,
         {4, 0x80000000u, 1},
         1,
         0x80000000u,
         {{3, 0, 1}, {4, 0x80000000u, 1}, {3, 0, 1}}},
        {"a backward voice below a loop start above 0 turns forward where it stands",
         4,
         4,
         4,
         8,
         {0, 0, 2},
         1,
         0,
         {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}}},
        {"a backward voice exactly on the loop start turns there",
         4,
         4,
         4,
         8,
         {4, 0, 2},
         1,
         0,
         {{5, 0, 1}, {6, 0, 1}}},
        {"a reflection that lands exactly on the loop start turns there",
         4,
         4,
         4,
         8,
         {7, 0, 1},
         4,
         frac_max,
         // 7 + 4.fff = 11.fff; at 8: 16 - 11.fff - 2^-32 = 4.0 backward, i.e. on S: turn.
         {{4, 0, 1}, {7, 0, 2}}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSample s(c.length, c.mode, c.loop_start, c.loop_length);
        MixVoice& v = start(s.sample, c.from.position, 40, c.increment, c.increment_frac);
        v.position_frac = c.from.frac;
        v.direction = c.from.direction;
        std::vector<float> buf(2, 0.0f);
        for (size_t k = 0; k < c.after.size(); ++k) {
            mix_voices(buf.data(), 1);
            ASSERT_EQ(v.sample, &s.sample);
            EXPECT_EQ(state_of(v), c.after[k]) << "after frame " << k + 1;
        }
    }
}

TEST_F(MixerTest, MultipleReflectionsInOneStepEndInsideTheLoop) {
    // Steps up to 255 frames over loops of 1..5 frames: the voice stays inside its loop.
    for (uint32_t loop_length = 1; loop_length <= 5; ++loop_length) {
        for (uint32_t inc : {3u, 17u, 255u}) {
            TestSample s(20, 4, 7, loop_length);
            MixVoice& v = start(s.sample, 7, 10, inc, 0x12345678u);
            std::vector<float> buf(2 * 50, 0.0f);
            mix_voices(buf.data(), 50);
            ASSERT_EQ(v.sample, &s.sample);
            EXPECT_GE(v.position, 7u);
            EXPECT_LT(v.position, 7 + loop_length);
        }
    }
}

TEST_F(MixerTest, EmptySampleStopsAtOnceWithoutReading) {
    empty_sample = Sample{};
    MixVoice& v = start(empty_sample, 0, 63);
    v.left_level = v.right_level = 0;
    std::vector<float> buf(8, 0.0f);
    mix_voices(buf.data(), 4);
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(v.position, 0u);
    for (float f : buf) EXPECT_EQ(f, 0.0f);
}

TEST_F(MixerTest, PairedAndSingleFramesAllUseTheTargetGains) {
    TestSample s(10, 1);
    MixVoice& v = start(s.sample, 1, 100);
    v.right_target = v.ramp_right_target = 20;
    v.right_level = 20 * 256;
    std::vector<float> buf(2 * 5, -7.0f);
    mix_voices(buf.data(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(buf[2 * k], -7.0f + 100.0f * (k + 2) * (100.0f * gain_unit)) << k;
        EXPECT_EQ(buf[2 * k + 1], -7.0f + 100.0f * (k + 2) * (20.0f * gain_unit)) << k;
    }
    for (int k = 6; k < 10; ++k) EXPECT_EQ(buf[k], -7.0f) << "beyond the run";
    EXPECT_EQ(v.position, 4u);
    EXPECT_EQ(v.ramp_frames, 0);
}

TEST_F(MixerTest, InterpolatesBetweenNeighbouringFrames) {
    TestSample s(10, 1);
    MixVoice& v = start(s.sample, 2, 255, 0, 0x40000000u);  // step 1/4
    std::vector<float> buf(2 * 4, 0.0f);
    mix_voices(buf.data(), 4);
    const float g = 255.0f * gain_unit;
    const float expected[] = {300.0f, 325.0f, 350.0f, 375.0f};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(buf[2 * k], expected[k] * g) << k;
    EXPECT_EQ(v.position, 3u);
    EXPECT_EQ(v.position_frac, 0u);
}

TEST_F(MixerTest, RampFromSilenceToTargets) {
    // The worked example: targets 63/63 from levels 0.
    TestSample s(1000, 2, 0, 1000);
    MixVoice& v = start(s.sample, 0, 63, 0, 0);  // a zero step keeps the value constant
    v.left_level = v.right_level = 0;
    v.ramp_left_target = v.ramp_right_target = 0;
    std::vector<float> buf(2 * 200, 0.0f);

    mix_voices(buf.data(), 10);
    const float step = 63.0f * gain_unit * (1 / 128.f);
    EXPECT_EQ(v.left_step, step);
    EXPECT_EQ(v.right_step, step);
    EXPECT_EQ(v.ramp_frames, 118);
    EXPECT_EQ(v.ramp_left_target, 63);
    EXPECT_EQ(v.left_level, 10 * 63 * 2);  // 10 * 63/255/128 * 255 * 256
    EXPECT_EQ(buf[0], 0.0f);               // first frame at gain 0
    for (int k = 1; k < 10; ++k) {
        EXPECT_NEAR(buf[2 * k], 100.0f * 63 / 255 * k / 128, 1e-3) << k;
    }

    mix_voices(buf.data() + 20, 190);
    EXPECT_EQ(v.ramp_frames, 0);
    EXPECT_EQ(v.left_level, 63 * 256);
    EXPECT_EQ(v.right_level, 63 * 256);
    EXPECT_EQ(v.left_step, 0.0f);
    // From frame 128 on the voice plays at gain 63/255 exactly.
    for (int k = 128; k < 200; ++k) EXPECT_EQ(buf[2 * k], 100.0f * (63.0f * gain_unit)) << k;
    for (int k = 120; k < 128; ++k) EXPECT_NEAR(buf[2 * k], 100.0f * 63 / 255 * k / 128, 1e-3);
}

TEST_F(MixerTest, RampCutByTheBufferEndContinuesInTheNextCall) {
    TestSample s(1000, 2, 0, 1000);
    MixVoice& v = start(s.sample, 0, 63, 0, 0);
    v.left_level = v.right_level = 0;
    v.ramp_left_target = v.ramp_right_target = 0;
    std::vector<float> first(2 * 60, 0.0f);
    mix_voices(first.data(), 60);
    EXPECT_EQ(v.ramp_frames, 68);
    EXPECT_EQ(v.left_level, 60 * 63 * 2);
    const float step = v.left_step;

    std::vector<float> second(2 * 100, 0.0f);
    mix_voices(second.data(), 100);
    // It went on from the rounded level with the stored step, not from a new ramp.
    const float g0 = static_cast<float>(60 * 63 * 2) * (1.0f / 256) * gain_unit;
    EXPECT_EQ(second[0], 100.0f * g0);
    EXPECT_NEAR(second[2 * 10], 100.0f * (g0 + 10 * step), 1e-4);
    EXPECT_EQ(v.ramp_frames, 0);
    EXPECT_EQ(v.left_level, 63 * 256);
    for (int k = 68; k < 100; ++k) EXPECT_EQ(second[2 * k], 100.0f * (63.0f * gain_unit)) << k;
}

TEST_F(MixerTest, LevelsOfACutRampAreRoundedToNearest) {
    // The reached gains times 255 * 256 land a hair below or above the whole number; either
    // way the level is the nearest one.
    struct Case {
        int32_t from, to, frames, level;
    };
    const Case cases[] = {
        {63, 0, 90, 4788},    // 4787.9999 before rounding
        {0, 40, 126, 10080},  // 10079.9999
        {0, 63, 10, 1260},    // 1260.0001
    };
    for (const Case& c : cases) {
        TestSample s(1000, 2, 0, 1000);
        MixVoice& v = start(s.sample, 0, c.to, 0, 0);
        v.left_level = v.right_level = c.from * 256;
        std::vector<float> buf(2 * c.frames, 0.0f);
        mix_voices(buf.data(), c.frames);
        EXPECT_EQ(v.left_level, c.level) << c.from << " to " << c.to;
        EXPECT_EQ(v.ramp_frames, 128 - c.frames);
    }
}

TEST_F(MixerTest, NewTargetsDuringARampStartANewOne) {
    TestSample s(1000, 2, 0, 1000);
    MixVoice& v = start(s.sample, 0, 63, 0, 0);
    v.left_level = v.right_level = 0;
    v.ramp_left_target = v.ramp_right_target = 0;
    std::vector<float> buf(2 * 300, 0.0f);
    mix_voices(buf.data(), 64);
    EXPECT_EQ(v.left_level, 64 * 63 * 2);  // 8064: volume 31 and a half
    v.left_target = 0;
    v.right_target = 127;
    mix_voices(buf.data(), 1);
    EXPECT_EQ(v.ramp_left_target, 0);
    EXPECT_EQ(v.ramp_right_target, 127);
    EXPECT_EQ(v.ramp_frames, 127);
    EXPECT_EQ(v.left_step, -31.0f * gain_unit * (1 / 128.f));
    EXPECT_EQ(v.right_step, 96.0f * gain_unit * (1 / 128.f));
    mix_voices(buf.data(), 200);
    EXPECT_EQ(v.left_level, 0);
    EXPECT_EQ(v.right_level, 127 * 256);
    EXPECT_EQ(v.ramp_frames, 0);
}

TEST_F(MixerTest, ZeroStepCountsAsA256HzVoice) {
    // 10 frames at 2^-24 resolution over the 256 Hz step 24932236 >> 8 = 97391: 1723 frames.
    TestSample s(10, 1);
    MixVoice& v = start(s.sample, 0, 255, 0, 0);
    std::vector<float> buf(2 * 2000, 0.0f);
    mix_voices(buf.data(), 2000);
    EXPECT_EQ(v.sample, nullptr);
    const float g = 255.0f * gain_unit;
    EXPECT_EQ(buf[2 * 1722], 100.0f * g);
    EXPECT_EQ(buf[2 * 1723], 0.0f);

    // On a loop it simply stays where it is.
    TestSample looped(10, 4, 2, 5);
    MixVoice& w = start(looped.sample, 3, 255, 0, 0);
    mix_voices(buf.data(), 2000);
    mix_voices(buf.data(), 2000);
    EXPECT_EQ(w.sample, &looped.sample);
    EXPECT_EQ(state_of(w), (State{3, 0, 1}));
}

TEST_F(MixerTest, RunThatStopsAHairShortOfTheLoopEndStillWraps) {
    // Distance 11 frames + 100 units, step 1.0: at 24 fraction bits the count says 11 frames,
    // leaving the voice 100 units short of E, where the next count comes out 0.
    TestSample s(16, 2, 0, 16);
    MixVoice& v = start(s.sample, 5, 127);
    v.position = 4;
    v.position_frac = 0xFFFFFF9Cu;  // 5 - 100 units
    std::vector<float> buf(2 * 40, 0.0f);
    mix_voices(buf.data(), 40);
    EXPECT_EQ(state_of(v), (State{12, 0xFFFFFF9Cu, 1}));  // 4.fff9c + 40 - 2 * 16
    // Frame 11 stands at 15.fff9c, frame 12 at 0.fff9c: both near their next frame.
    const float g = 127.0f * gain_unit;
    EXPECT_NEAR(buf[2 * 11] / g, 1600.0f + (100.0f - 1600.0f) * (1 - 100 / 4294967296.0f), 0.01);
    EXPECT_NEAR(buf[2 * 12] / g, 200.0f, 0.01);
}

TEST_F(MixerTest, BackwardRunNeverReadsBeforeTheFirstFrame) {
    // Step 1 + 255 units cut to 24 bits is exactly 1.0, so a count taken at that resolution runs
    // one frame past a loop start of 0, to frame 2^32 - 1.
    TestSample s(8, 4, 0, 8);
    MixVoice& v = start(s.sample, 0, 64, 1, 255);
    v.direction = 2;
    v.position = 2;
    v.position_frac = 2 * 255 - 100;  // 2 steps - 100 units from frame 0
    std::vector<float> buf(2 * 3, 0.0f);
    mix_voices(buf.data(), 3);
    EXPECT_EQ(v.direction, 1);
    EXPECT_EQ(v.position, 1u);  // reflected at 0 after two frames
}

}  // namespace
}  // namespace yolka

namespace yolka {
namespace {

// A faded voice skips the per-frame work; it must end every call exactly where a sounding copy
// of it, played frame by frame, ends, and leave the buffer as it was.
struct SilentCase {
    uint8_t mode;
    uint32_t length, loop_start, loop_length;
    uint32_t position, position_frac;
    int32_t direction;
    uint32_t increment, increment_frac;
};

std::ostream& operator<<(std::ostream& out, const SilentCase& c) {
    return out << "mode " << int(c.mode) << " length " << c.length << " loop " << c.loop_start
               << "+" << c.loop_length << " at " << c.position << "+" << c.position_frac << " dir "
               << c.direction << " step " << c.increment << "+" << c.increment_frac;
}

// A voice somewhere on a sample with a loop of one of `modes`, at a step from still to fast,
// fractions at their edges as often as not.
template <size_t N>
SilentCase random_silent_case(std::mt19937& rng, const std::array<uint8_t, N>& modes) {
    SilentCase c{};
    c.mode = modes[rng() % N];
    c.length = 1 + rng() % 300;
    c.loop_start = rng() % c.length;
    c.loop_length = 1 + rng() % (c.length - c.loop_start);
    c.position = rng() % (c.length + 2);
    c.position_frac = rng() % 8 == 0 ? 0xFFFFFFFFu : rng() % 4 == 0 ? 0 : rng();
    c.direction = rng() % 3 == 0 ? 2 : 1;
    const uint32_t kind = rng() % 4;
    c.increment = kind == 0 ? 0 : kind == 1 ? rng() % 256 : 1 + rng() % 2;
    c.increment_frac = rng() % 4 == 0 ? 0 : rng() % 4 == 0 ? 0xFFFFFFFFu : rng();
    return c;
}

void check_silent_against_sounding(const SilentCase& c, std::mt19937& rng) {
    TestSample s(c.length, c.mode, c.loop_start, c.loop_length);
    auto place = [&](MixVoice& v, int32_t target) {
        v = MixVoice{};
        v.sample = &s.sample;
        v.position = c.position;
        v.position_frac = c.position_frac;
        v.direction = c.direction;
        v.increment = static_cast<int32_t>(c.increment);
        v.increment_frac = c.increment_frac;
        v.left_target = v.right_target = target;
        v.ramp_left_target = v.ramp_right_target = 99;  // stale, as after an earlier ramp
        v.left_level = v.right_level = target * 256;
    };
    MixVoice silent;
    MixVoice sounding;
    place(silent, 0);
    place(sounding, 1);
    std::uniform_real_distribution<float> noise(-1000.0f, 1000.0f);
    for (int call = 0; call < 12; ++call) {
        const int frames = std::uniform_int_distribution<int>(1, 1500)(rng);
        std::vector<float> before(2 * frames);
        for (float& f : before) f = (rng() % 4 == 0) ? 0.0f : noise(rng);
        std::vector<float> buf = before;
        std::vector<float> scratch(2 * frames, 0.0f);

        voices[0] = silent;
        mix_voices(buf.data(), frames);
        silent = voices[0];
        voices[0] = sounding;
        mix_voices(scratch.data(), frames);
        sounding = voices[0];

        ASSERT_EQ(std::memcmp(buf.data(), before.data(), buf.size() * sizeof(float)), 0)
            << "call " << call;
        ASSERT_EQ(silent.sample, sounding.sample) << "call " << call;
        ASSERT_EQ(silent.position, sounding.position) << "call " << call;
        ASSERT_EQ(silent.position_frac, sounding.position_frac) << "call " << call;
        ASSERT_EQ(silent.direction, sounding.direction) << "call " << call;
        ASSERT_EQ(silent.ramp_frames, 0);
        ASSERT_EQ(silent.ramp_left_target, 0);
        ASSERT_EQ(silent.left_step, 0.0f);
        ASSERT_EQ(silent.left_level, 0);
        if (silent.sample == nullptr) return;
    }
}

TEST_F(MixerTest, SilentVoiceEndsWhereASoundingCopyEnds) {
    std::mt19937 rng(12345);
    const std::vector<SilentCase> fixed = {
        {2, 100, 10, 32, 0, 0, 1, 1, 0},              // forward from before the loop
        {2, 100, 10, 32, 50, 5, 1, 1, 0x80000000u},   // forward beyond E, toward length
        {2, 100, 10, 1, 11, 0, 1, 255, 0xFFFFFFFFu},  // loop of one frame, largest step
        {4, 100, 10, 32, 0, 0, 1, 1, 0},              // ping-pong from before the loop
        {4, 100, 10, 32, 20, 0, 2, 1, 0},             // ping-pong backward, integer steps
        {4, 100, 10, 32, 20, 0xFFFFFFFFu, 1, 1, 0},   // forward .fff: lands exactly on S
        {4, 100, 10, 4, 10, 0, 2, 2, 0},              // backward on S at the start
        {4, 100, 10, 4, 12, 0, 1, 4, 0xFFFFFFFFu},    // reflections landing on S
        {4, 100, 0, 100, 3, 0, 2, 1, 255},            // loop start 0, backward
        {4, 100, 10, 32, 60, 0, 2, 1, 0},             // backward above E
        {4, 100, 10, 32, 60, 0, 1, 1, 0},             // forward beyond E
        {1, 5000, 0, 0, 0, 0, 1, 3, 0x1234u},         // one-shot running out
        {1, 5000, 0, 0, 4000, 0, 1, 0, 0},            // one-shot, zero step
        {4, 100, 10, 32, 20, 0, 1, 0, 0},             // ping-pong, zero step
        {12, 100, 10, 32, 0, 0, 1, 1, 0},             // early ping-pong from before the loop
        {12, 100, 10, 32, 20, 0, 2, 1, 0},            // early ping-pong backward
        {12, 100, 10, 4, 12, 0, 1, 4, 0xFFFFFFFFu},   // early ping-pong, large steps
        {12, 100, 10, 1, 10, 0, 1, 3, 0x80000000u},   // early ping-pong of one frame
        {2, 100, 10, 32, 20, 0, 2, 1, 0},             // forward loop told to go backward
        {1, 0, 0, 0, 0, 0, 1, 1, 0},                  // empty sample
    };
    for (const SilentCase& c : fixed) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " loop " << c.loop_start
                                          << "+" << c.loop_length << " at " << c.position);
        check_silent_against_sounding(c, rng);
    }
    for (int i = 0; i < 3000; ++i) {
        const SilentCase c = random_silent_case(rng, std::array<uint8_t, 3>{1, 2, 4});
        SCOPED_TRACE(::testing::Message() << "random case " << i << ": " << c);
        check_silent_against_sounding(c, rng);
        if (HasFatalFailure()) return;
    }
    for (int i = 0; i < 2000; ++i) {
        const SilentCase c = random_silent_case(rng, std::array<uint8_t, 1>{12});
        SCOPED_TRACE(::testing::Message() << "random early ping-pong case " << i << ": " << c);
        check_silent_against_sounding(c, rng);
        if (HasFatalFailure()) return;
    }
}

// A scanner lets steady voices off during silent runs and settles them later in one go: they
// must stand exactly where voices moved run by run stand, in every field, whether the runs
// were many or few and however often the step changed between them; a voice with a ramp still
// to make, or not on a loop, is never let off.
TEST_F(MixerTest, VoicesLetOffBySilentRunsSettleWhereVoicesMovedRunByRunStand) {
    std::mt19937 rng(2024);
    auto eager = std::make_unique<Engine>();
    auto lazy = std::make_unique<Engine>();
    lazy->defer_steady = true;
    int deferred = 0;
    int kept_distance = 0;
    for (int i = 0; i < 3000; ++i) {
        const SilentCase c = random_silent_case(rng, std::array<uint8_t, 4>{1, 2, 4, 4});
        // Silent, sounding, or sounding with a ramp still to make; in whole levels or in 256ths
        // (where a target under one whole level still sounds).
        const bool fine = (i / 3) % 2 == 1;
        const int32_t target = std::array<int32_t, 3>{0, 40, 40}[i % 3] * (fine ? 263 : 1);
        const int32_t level = i % 3 == 2 ? (fine ? 100 : 10) * 256 : target * 256;
        SCOPED_TRACE(::testing::Message() << "case " << i << ": " << c << " target " << target
                                          << " level " << level << " fine " << fine);
        TestSample s(c.length, c.mode, c.loop_start, c.loop_length);
        for (Engine* e : {eager.get(), lazy.get()}) {
            MixVoice& v = e->voices[5];
            v = MixVoice{};
            v.index = 5;
            v.sample = &s.sample;
            v.position = c.position;
            v.position_frac = c.position_frac;
            v.direction = c.direction;
            v.increment = static_cast<int32_t>(c.increment);
            v.increment_frac = c.increment_frac;
            v.left_target = v.right_target = target;
            v.ramp_left_target = v.ramp_right_target = 99;  // stale, as after an earlier ramp
            v.left_level = v.right_level = level;
            v.fine_gain = fine ? 1 : 0;
        }
        const MixVoice& a = eager->voices[5];
        const MixVoice& b = lazy->voices[5];
        const bool loops = c.loop_length != 0 && c.mode != 1;
        for (int run = 0; run < 12; ++run) {
            const int frames = std::uniform_int_distribution<int>(1, 900)(rng);
            const bool at_targets = a.left_level == target * 256 && a.right_level == target * 256;
            advance_voices(*eager, frames);
            advance_voices(*lazy, frames);
            if (b.deferred_frames != 0) {
                ++deferred;
                ASSERT_TRUE(loops && at_targets) << "let off though it must move: run " << run;
            }
            if (rng() % 3 == 0) {
                // A new step, as a frequency change brings: the lazy voice gets ready first.
                prepare_step_change(lazy->voices[5]);
                if (b.deferred_distance != 0) ++kept_distance;
                const uint32_t inc = rng() % 3 == 0 ? rng() % 256 : rng() % 3;
                const uint32_t frac = rng();
                for (Engine* e : {eager.get(), lazy.get()}) {
                    e->voices[5].increment = static_cast<int32_t>(inc);
                    e->voices[5].increment_frac = frac;
                }
            }
            if (rng() % 4 != 0 && run != 11) continue;
            settle_voices(*lazy);
            ASSERT_EQ(b.deferred_frames, 0);
            ASSERT_EQ(b.deferred_distance, 0u);
            ASSERT_EQ(b.sample, a.sample) << "run " << run;
            ASSERT_EQ(b.position, a.position) << "run " << run;
            ASSERT_EQ(b.position_frac, a.position_frac) << "run " << run;
            ASSERT_EQ(b.direction, a.direction) << "run " << run;
            ASSERT_EQ(b.left_level, a.left_level) << "run " << run;
            ASSERT_EQ(b.right_level, a.right_level) << "run " << run;
            ASSERT_EQ(b.ramp_frames, a.ramp_frames) << "run " << run;
            ASSERT_EQ(b.ramp_left_target, a.ramp_left_target) << "run " << run;
            ASSERT_EQ(b.ramp_right_target, a.ramp_right_target) << "run " << run;
            ASSERT_EQ(b.left_step, a.left_step) << "run " << run;
            ASSERT_EQ(b.right_step, a.right_step) << "run " << run;
            if (a.sample == nullptr) break;
        }
    }
    // The cases above did let voices off, and kept them off across new steps, many times.
    EXPECT_GT(deferred, 5000);
    EXPECT_GT(kept_distance, 1000);
}

}  // namespace
}  // namespace yolka

namespace yolka {
namespace {

// The arithmetic of one frame, written plainly: the mixer's vector code must give these very
// floats. value = x0 + (x1 - x0) * fraction (its top 24 bits), added times the gain; a ramp's
// gain at frame k of a run is start + k * step.
float reference_value(const std::vector<int16_t>& data, uint64_t pos) {
    const uint32_t i = static_cast<uint32_t>(pos >> 32);
    const float fr = static_cast<float>(static_cast<uint32_t>(pos) >> 8) * 0x1p-24f;
    return static_cast<float>(data[i]) + static_cast<float>(data[i + 1] - data[i]) * fr;
}

// Run on each of the mixer's loops this processor has: the 128-bit one everywhere, the 256-bit
// one where there is AVX2.
class MixerLoopTest : public MixerTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        MixerTest::SetUp();
        use_wide_mixing(GetParam());
    }
    void TearDown() override { use_wide_mixing(true); }
};

std::vector<bool> mixer_loops() {
    if (wide_mixing_available()) return {false, true};
    return {false};
}

INSTANTIATE_TEST_SUITE_P(Loops, MixerLoopTest, ::testing::ValuesIn(mixer_loops()),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Wide" : "Narrow");
                         });

TEST_P(MixerLoopTest, SoundingFramesMatchThePlainFormula) {
    std::mt19937 rng(777);
    std::vector<int16_t> data(40000);
    for (int16_t& x : data) x = static_cast<int16_t>(rng());
    Sample s{};
    s.data = data.data();
    s.length = 39000;
    s.loop_start = 1000;
    s.loop_length = 38000;
    s.loop_mode = 4;
    for (int round = 0; round < 400; ++round) {
        const bool forward = rng() % 2 == 0;
        const uint64_t step = (uint64_t{rng() % 3} << 32) | rng();
        const int frames = 1 + static_cast<int>(rng() % 300);
        uint64_t pos = (uint64_t{15000 + rng() % 5000} << 32) | rng();
        MixVoice& v = voices[0];
        v = MixVoice{};
        v.sample = &s;
        v.position = static_cast<uint32_t>(pos >> 32);
        v.position_frac = static_cast<uint32_t>(pos);
        v.direction = forward ? 1 : 2;
        v.increment = static_cast<int32_t>(step >> 32);
        v.increment_frac = static_cast<uint32_t>(step);
        // Targets and levels in whole levels or in 256ths of one.
        const bool fine = round % 2 == 1;
        const int32_t per_target = fine ? 1 : 256;
        const float unit = fine ? gain_unit / 256 : gain_unit;
        v.fine_gain = fine ? 1 : 0;
        v.left_target = static_cast<int32_t>(rng() % (128 * 256 / per_target));
        v.right_target = static_cast<int32_t>(rng() % (128 * 256 / per_target));
        v.left_level = static_cast<int32_t>(rng() % (128 * 256));
        v.right_level = rng() % 3 == 0 ? v.right_target * 256 : static_cast<int32_t>(rng() % 32768);
        const MixVoice start = v;

        std::vector<float> buf(2 * frames);
        for (float& f : buf) f = static_cast<float>(static_cast<int>(rng() % 2001) - 1000) * 0.25f;
        std::vector<float> expected = buf;
        mix_voices(buf.data(), frames);

        const int32_t dl = start.left_target - (start.left_level >> 8);
        const int32_t dr = start.right_target - (start.right_level >> 8);
        const bool ramp = dl != 0 || dr != 0;
        const float step_l = dl != 0 ? static_cast<float>(dl) * unit * (1 / 128.f) : 0.0f;
        const float step_r = dr != 0 ? static_cast<float>(dr) * unit * (1 / 128.f) : 0.0f;
        const float g0l = static_cast<float>(start.left_level) * (1.0f / 256) * unit;
        const float g0r = static_cast<float>(start.right_level) * (1.0f / 256) * unit;
        for (int k = 0; k < frames; ++k) {
            const float value = reference_value(data, pos);
            float gl = static_cast<float>(start.left_target) * unit;
            float gr = static_cast<float>(start.right_target) * unit;
            if (ramp && k < 128) {
                gl = g0l + static_cast<float>(k) * step_l;
                gr = g0r + static_cast<float>(k) * step_r;
            }
            expected[2 * k] += value * gl;
            expected[2 * k + 1] += value * gr;
            pos = forward ? pos + step : pos - step;
        }
        for (int k = 0; k < 2 * frames; ++k) {
            ASSERT_EQ(buf[k], expected[k]) << "round " << round << ", float " << k;
        }
        EXPECT_EQ(v.position, static_cast<uint32_t>(pos >> 32));
        EXPECT_EQ(v.position_frac, static_cast<uint32_t>(pos));
    }
}

// Filtered voices run their filters several at a time: whatever their number, order, loops, ramps,
// ends or mutes, and with unfiltered voices between them, the mix and every voice's state must be
// those of the voices mixed one after another; and a lone filtered voice adds what the filter's
// plain loop adds.
TEST_P(MixerLoopTest, FilteredVoicesSideBySideAddWhatEachAddsAlone) {
    std::mt19937 rng(4242);
    std::vector<int16_t> data(40000);
    for (int16_t& x : data) x = static_cast<int16_t>(static_cast<int16_t>(rng()) / 2);
    const auto sample = [&data](uint32_t length, uint32_t start, uint32_t size, uint8_t mode) {
        Sample s{};
        s.data = data.data();
        s.length = length;
        s.loop_start = start;
        s.loop_length = size;
        s.loop_mode = mode;
        s.bits = 16;
        return s;
    };
    Sample ping_pong = sample(39000, 1000, 38000, 4);
    Sample forward = sample(39000, 2000, 30000, 2);
    Sample short_shot = sample(400, 0, 0, 1);               // ends within most calls
    Sample it_ping_pong = sample(39000, 20000, 60, 4 | 8);  // turns half a frame early, often
    Sample* const samples[] = {&ping_pong, &forward, &short_shot, &it_ping_pong};
    auto together = std::make_unique<Engine>();
    auto alone = std::make_unique<Engine>();
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        for (MixVoice& v : together->voices) v = MixVoice{};
        together->muted_tracks = 0;
        const int count = 1 + static_cast<int>(rng() % 24);
        for (int n = 0; n < count; ++n) {
            const int i = static_cast<int>(rng() % mixed_voice_count);
            MixVoice& v = together->voices[i];
            v.index = i;
            v.sample = samples[rng() % 4];
            v.position = v.sample->length > 1000 ? 15000 + rng() % 5000 : rng() % 300;
            v.position_frac = rng();
            v.direction = (v.sample->loop_mode & 4) != 0 && rng() % 2 == 0 ? 2 : 1;
            v.increment = static_cast<int32_t>(rng() % 3);
            v.increment_frac = rng();
            const bool silent = rng() % 8 == 0;
            v.left_target = silent ? 0 : static_cast<int32_t>(rng() % 128);
            v.right_target = silent ? 0 : static_cast<int32_t>(rng() % 128);
            const bool ramp = rng() % 2 == 0;
            v.left_level = ramp ? static_cast<int32_t>(rng() % 32768) : v.left_target * 256;
            v.right_level = ramp ? static_cast<int32_t>(rng() % 32768) : v.right_target * 256;
            if (silent) v.left_level = v.right_level = 0;
            v.ramp_left_target = v.left_target;
            v.ramp_right_target = v.right_target;
            v.surround = rng() % 5 == 0 ? 1 : 0;
            if (rng() % 4 != 0) {
                const FilterCoefficients f = resonant_filter(
                    static_cast<int32_t>(rng() % 32768), static_cast<int32_t>(rng() % 128), 44100);
                v.filtered = 1;
                v.filter_a = f.a;
                v.filter_b = f.b;
                v.filter_c = f.c;
                v.filter_y1 = static_cast<float>(static_cast<int>(rng() % 40001) - 20000);
                v.filter_y2 = static_cast<float>(static_cast<int>(rng() % 40001) - 20000);
            }
            if (rng() % 10 == 0) together->muted_tracks |= uint64_t{1} << (i & 31);
        }
        alone->muted_tracks = together->muted_tracks;
        for (int call = 0; call < 3; ++call) {
            const int frames = 1 + static_cast<int>(rng() % 900);
            std::vector<float> mixed(2 * frames);
            for (float& f : mixed) f = static_cast<float>(static_cast<int>(rng() % 2001) - 1000);
            std::vector<float> expected = mixed;
            std::vector<MixVoice> after(together->voices, together->voices + mixed_voice_count);
            for (int i = 0; i < mixed_voice_count; ++i) {
                if (together->voices[i].sample == nullptr) continue;
                for (MixVoice& v : alone->voices) v.sample = nullptr;
                alone->voices[i] = together->voices[i];
                mix_voices(*alone, expected.data(), frames);
                after[i] = alone->voices[i];
            }
            mix_voices(*together, mixed.data(), frames);
            for (int k = 0; k < 2 * frames; ++k) {
                ASSERT_EQ(mixed[k], expected[k]) << "call " << call << ", float " << k;
            }
            for (int i = 0; i < mixed_voice_count; ++i) {
                const MixVoice& a = together->voices[i];
                const MixVoice& b = after[i];
                if (a.sample == nullptr && b.sample == nullptr) continue;
                SCOPED_TRACE(::testing::Message() << "call " << call << ", voice " << i);
                EXPECT_EQ(a.sample, b.sample);
                EXPECT_EQ(state_of(a), state_of(b));
                EXPECT_EQ(a.filtered, b.filtered);
                EXPECT_EQ(a.filter_y1, b.filter_y1);
                EXPECT_EQ(a.filter_y2, b.filter_y2);
                EXPECT_EQ(a.left_level, b.left_level);
                EXPECT_EQ(a.right_level, b.right_level);
                EXPECT_EQ(a.ramp_frames, b.ramp_frames);
            }
            if (HasFailure()) return;
        }
    }

    // One voice on a run inside its loop, steady or ramping to its targets first: the plain
    // loop's sums, and its last outputs.
    for (int round = 0; round < 50; ++round) {
        for (MixVoice& v : alone->voices) v = MixVoice{};
        alone->muted_tracks = 0;
        MixVoice& v = alone->voices[rng() % mixed_voice_count];
        v.sample = &ping_pong;
        v.position = 15000 + rng() % 5000;
        v.position_frac = rng();
        v.direction = 1;
        v.increment = static_cast<int32_t>(rng() % 3);
        v.increment_frac = rng();
        v.left_target = v.ramp_left_target = static_cast<int32_t>(1 + rng() % 127);
        v.right_target = v.ramp_right_target = static_cast<int32_t>(1 + rng() % 127);
        const bool ramp = round % 2 == 1;
        v.left_level = ramp ? static_cast<int32_t>(rng() % 32768) : v.left_target * 256;
        v.right_level = ramp ? static_cast<int32_t>(rng() % 32768) : v.right_target * 256;
        const FilterCoefficients f = resonant_filter(static_cast<int32_t>(rng() % 32768),
                                                     static_cast<int32_t>(rng() % 128), 44100);
        v.filtered = 1;
        v.filter_a = f.a;
        v.filter_b = f.b;
        v.filter_c = f.c;
        MixVoice plain = v;
        const int frames = 1 + static_cast<int>(rng() % 900);
        std::vector<float> mixed(2 * frames, 0.5f);
        std::vector<float> expected = mixed;
        const uint64_t pos = (uint64_t{v.position} << 32) | v.position_frac;
        const uint64_t step =
            (uint64_t{static_cast<uint32_t>(v.increment)} << 32) | v.increment_frac;
        // A ramp's gain at frame k: its start + k * step, for the engine's ramp length.
        const int ramped = ramp ? std::min(frames, alone->ramp_length) : 0;
        const auto ramp_step = [&](int32_t target, int32_t level) {
            const int32_t d = target - (level >> 8);
            return d != 0 ? static_cast<float>(d) * gain_unit * alone->ramp_reciprocal : 0.0f;
        };
        const uint64_t after_ramp = mix_filtered(
            plain, data.data(), pos, step, false, expected.data(), ramped,
            static_cast<float>(v.left_level) * (1.0f / 256) * gain_unit,
            static_cast<float>(v.right_level) * (1.0f / 256) * gain_unit,
            ramp_step(v.left_target, v.left_level), ramp_step(v.right_target, v.right_level));
        mix_filtered(plain, data.data(), after_ramp, step, false, expected.data() + 2 * ramped,
                     frames - ramped, static_cast<float>(v.left_target) * gain_unit,
                     static_cast<float>(v.right_target) * gain_unit, 0.0f, 0.0f);
        mix_voices(*alone, mixed.data(), frames);
        for (int k = 0; k < 2 * frames; ++k) {
            ASSERT_EQ(mixed[k], expected[k]) << "round " << round << ", float " << k;
        }
        EXPECT_EQ(v.filter_y1, plain.filter_y1);
        EXPECT_EQ(v.filter_y2, plain.filter_y2);
    }
}

// A let-off voice whose sample is taken away (a note stopped by its rules between settles) has
// nothing left to move: a new step or a settle only forgets what it had to catch up.
// The coefficients are kept once worked out: whatever was asked before, on whichever thread, a
// cut-off, resonance and rate give the same bits. The pairs below share a place in what is kept
// and differ in their coefficients, so an answer kept for the wrong question would show.
TEST(ResonantFilterCoefficients, AreTheSameWhateverWasAskedBefore) {
    struct Question {
        int32_t cutoff256, resonance, rate;
    };
    const Question questions[] = {
        {64 * 256, 96, 44100},
        {64 * 256 + 64, 96, 44100},  // same place
        {64 * 256, 96, 48000},       // same place, another rate
        {100 * 256, 0, 44100},
        {100 * 256, 1, 44100},
        {3 * 256 + 17, 127, 22050},
        {3 * 256 + 17 + 128, 127, 22050},
        {0, 0, 44100},
    };
    const auto bits = [](const FilterCoefficients& f) {
        std::array<uint32_t, 3> b{};
        std::memcpy(b.data(), &f.a, 4);
        std::memcpy(&b[1], &f.b, 4);
        std::memcpy(&b[2], &f.c, 4);
        return b;
    };
    std::vector<std::array<uint32_t, 3>> first;
    for (const Question& q : questions) {
        first.push_back(bits(resonant_filter(q.cutoff256, q.resonance, q.rate)));
    }
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[0], first[2]);
    EXPECT_NE(first[5], first[6]);
    // Asked again in another order, each right after one that shares its place.
    const int order[] = {1, 0, 2, 0, 6, 5, 6, 4, 3, 7, 1, 2};
    for (const int i : order) {
        const Question& q = questions[i];
        EXPECT_EQ(bits(resonant_filter(q.cutoff256, q.resonance, q.rate)), first[i]) << i;
    }
    std::vector<std::array<uint32_t, 3>> elsewhere;
    std::thread([&] {
        for (const int i : order) {
            const Question& q = questions[i];
            elsewhere.push_back(bits(resonant_filter(q.cutoff256, q.resonance, q.rate)));
        }
    }).join();
    for (size_t k = 0; k < elsewhere.size(); ++k) EXPECT_EQ(elsewhere[k], first[order[k]]) << k;
}

TEST(MixerLetOff, AVoiceWithoutItsSampleForgetsTheFramesItOwed) {
    for (const bool new_step : {false, true}) {
        MixVoice v{};
        v.sample = nullptr;
        v.increment = 1;
        v.deferred_frames = 4096;
        v.deferred_distance = uint64_t{3} << 32;
        if (new_step) {
            prepare_step_change(v);
        } else {
            settle_voice(v);
        }
        EXPECT_EQ(v.deferred_frames, 0) << new_step;
        EXPECT_EQ(v.deferred_distance, 0u) << new_step;
        EXPECT_EQ(v.sample, nullptr);
        EXPECT_EQ(v.position, 0u);
    }
}

}  // namespace
}  // namespace yolka
