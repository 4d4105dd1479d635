#include <gtest/gtest.h>

#include <cstdint>

#include "channels.h"
#include "player/player.h"

namespace yolka {
namespace {

TEST(SetBpm, FramesPerTickAtTheUsualTempos) {
    struct Case {
        int32_t bpm;
        int32_t frames;
    };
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
        Module module{};
        set_bpm(module, bpm);
        EXPECT_EQ(module.samples_per_tick, 1) << "bpm " << bpm;
    }
}

}  // namespace
}  // namespace yolka
