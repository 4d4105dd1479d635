/*
 * Checks how set_bpm turns a tempo into a tick length in frames, and how reset_playback prepares
 * the channels. The tempo tests start from a zeroed Module each time, while the last test works on
 * the shared channels and voices arrays and fills them with leftovers first.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "channels.h"
#include "mixer.h"
#include "playback_reset.h"
#include "player/player.h"

namespace yolka {
namespace {

TEST(SetBpm, FramesPerTickAtTheUsualTempos) {
    struct Case {
        int32_t bpm;
        int32_t frames;
    };
    // The length is 110250 / bpm with the fraction dropped: 110250 / 32 = 3445.3 gives 3445.
    const Case cases[] = {{125, 882}, {32, 3445}, {255, 432}, {1, 110250}, {150, 735}};
    for (const Case& c : cases) {
        Module module{};
        set_bpm(module, c.bpm);
        EXPECT_EQ(module.bpm, c.bpm);
        EXPECT_EQ(module.samples_per_tick, c.frames) << "bpm " << c.bpm;
    }
}

TEST(SetBpm, MatchesTheExactTickLengthOverTheWholeEffectRange) {
    // The single-precision constants must not cost a frame anywhere in 1..255.
    for (int32_t bpm = 1; bpm <= 255; ++bpm) {
        Module module{};
        set_bpm(module, bpm);
        EXPECT_EQ(module.samples_per_tick, 110250 / bpm) << "bpm " << bpm;
    }
}

TEST(SetBpm, UnplayableTemposStillGiveATickOfAtLeastOneFrame) {
    // A header tempo of 0 or below plays at the usual 125.
    for (int32_t bpm : {0, -1, -32768}) {
        Module module{};
        module.samples_per_tick = 0;
        set_bpm(module, bpm);
        EXPECT_EQ(module.bpm, 125);
        EXPECT_EQ(module.samples_per_tick, 882);
    }
    // Tempos far beyond any effect's reach shrink the tick to a single frame, never to 0.
    for (int32_t bpm : {110250, 200000, INT32_MAX}) {
        // Division alone gives 1 at 110250 but 0 at 200000, so from there on the lower limit
        // decides.
        Module module{};
        set_bpm(module, bpm);
        EXPECT_EQ(module.samples_per_tick, 1) << "bpm " << bpm;
    }
}

TEST(Channels, ANewPlaybackClearsEveryMemoryAndBindsTheFirstVoices) {
    Module module{};
    module.channel_count = 4;
    module.default_bpm = 125;
    module.default_speed = 6;
    for (int i = 0; i < 4; ++i) {
        channels[i].loop_row = 7;
        channels[i].waveforms = 0x44;
        channels[i].volume_slide = 0x30;
        channels[i].porta_speed = 9;
        // Points to a voice 32 places off, so the check below passes only if the reset binds the
        // voices anew.
        channels[i].voice = &voices[i + 32];
    }
    reset_playback(module);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(channels[i].loop_row, 0);
        EXPECT_EQ(channels[i].waveforms, 0);
        EXPECT_EQ(channels[i].volume_slide, 0);
        EXPECT_EQ(channels[i].porta_speed, 0);
        EXPECT_EQ(channels[i].voice, &voices[i]);
    }
    // 882 frames show that the reset also applied the default tempo of 125.
    EXPECT_EQ(module.samples_per_tick, 882);
}

}  // namespace
}  // namespace yolka
