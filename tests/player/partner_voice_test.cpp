// A new note on a sounding channel: the old note fades out on one voice of the pair while the new
// one ramps in on the other, heard through the real mixer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "channels.h"
#include "mixer.h"
#include "playback_reset.h"
#include "player/player.h"
#include "replay.h"

namespace yolka {
namespace {

constexpr int16_t level = 16000;
constexpr uint32_t frames = 4096;

TEST(PartnerVoice, OldNoteFadesWhileTheNewOneRampsIn) {
    // A constant forward-looped sample: every output frame shows the gains alone.
    std::vector<int16_t> data(frames + 8, level);
    Sample sample{};
    sample.data = data.data();
    sample.length = frames;
    sample.loop_start = 0;
    sample.loop_length = frames;
    sample.loop_mode = 2;
    sample.volume = 64;

    Module module{};
    module.channel_count = 1;
    module.default_bpm = 125;
    module.default_speed = 6;
    module.initial_global_volume = 64;
    module.flags = 1;
    reset_playback(module);

    MusicChannel& channel = channels[0];
    channel.period = 4608;
    channel.volume = 64;
    channel.volume_env_value = 64;
    channel.fadeout_volume = 65536;
    channel.panning_env_value = 32;
    const uint8_t note_start = UPDATE_TRIGGER | UPDATE_VOLUME | UPDATE_PAN | UPDATE_FREQUENCY;

    // First note, hard left, settled at full level.
    channel.pan = 0;
    channel.update_flags = note_start;
    update_voice(channel, &sample, module);
    ASSERT_EQ(channel.voice, &voices[0]);
    std::vector<float> settle(2 * 512, 0.0f);
    mix_voices(settle.data(), 512);
    EXPECT_EQ(voices[0].left_level, 127 * 256);
    EXPECT_EQ(voices[0].right_level, 0);

    // Second note, hard right: the channel moves to the partner voice.
    channel.pan = 255;
    channel.update_flags = note_start;
    update_voice(channel, &sample, module);
    ASSERT_EQ(channel.voice, &voices[32]);

    const int ramp = ramp_length;
    std::vector<float> out(2 * (ramp + 32), 0.0f);
    mix_voices(out.data(), ramp + 32);
    const float full = level * 127.0f / 255.0f;
    EXPECT_NEAR(out[0], full, 1.0f);  // the old note starts from where it was
    EXPECT_NEAR(out[1], 0.0f, 1.0f);  // the new one from silence
    for (int i = 1; i < ramp; ++i) {
        EXPECT_LT(out[2 * i], out[2 * (i - 1)]) << "frame " << i;
        EXPECT_GT(out[2 * i + 1], out[2 * (i - 1) + 1]) << "frame " << i;
        // A linear crossfade: together they keep the level.
        EXPECT_NEAR(out[2 * i] + out[2 * i + 1], full, 1.0f) << "frame " << i;
    }
    for (int i = ramp; i < ramp + 32; ++i) {
        EXPECT_NEAR(out[2 * i], 0.0f, 0.01f) << "frame " << i;
        EXPECT_NEAR(out[2 * i + 1], full, 1.0f) << "frame " << i;
    }

    // The old note plays on silently until its slot is wanted again.
    EXPECT_EQ(voices[0].sample, &sample);
    EXPECT_EQ(voices[0].left_level, 0);
    EXPECT_EQ(voices[0].ramp_frames, 0);
    EXPECT_EQ(voices[32].right_level, 127 * 256);
    EXPECT_EQ(voices[32].left_level, 0);

    // A third note takes voice 0 back and fades voice 32.
    channel.pan = 0;
    channel.update_flags = note_start;
    update_voice(channel, &sample, module);
    ASSERT_EQ(channel.voice, &voices[0]);
    std::vector<float> back(2 * ramp, 0.0f);
    mix_voices(back.data(), ramp);
    EXPECT_NEAR(back[0], 0.0f, 1.0f);
    EXPECT_NEAR(back[1], full, 1.0f);
    EXPECT_NEAR(back[2 * (ramp - 1)], full, 2.0f * full / ramp);
    EXPECT_NEAR(back[2 * (ramp - 1) + 1], 0.0f, 2.0f * full / ramp);
}

}  // namespace
}  // namespace yolka
