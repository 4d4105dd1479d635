#include <windows.h>
// windows.h first: mmsystem.h needs its types.
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio_device.h"

namespace {

using namespace yolka;
using Clock = std::chrono::steady_clock;

constexpr uint32_t bytes_per_second = 44100 * 4;

TEST(WaveOutAudioDevice, WithoutADeviceOpenFailsAtOnceAndTheRestIsHarmless) {
    if (waveOutGetNumDevs() != 0) GTEST_SKIP() << "this system has a sound device";
    auto device = make_waveout_audio_device();
    const auto start = Clock::now();
    EXPECT_FALSE(device->open());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    const std::vector<int16_t> ring(4 * 884 * 2);
    EXPECT_FALSE(device->play(ring.data(), static_cast<uint32_t>(ring.size() * 2)));
    EXPECT_EQ(device->position_bytes(), 0u);
    device->reset();
    device->close();
    device->close();
}

// The ring loops in real time: the byte count keeps growing past the ring's length, a reset puts
// it back to zero, and the device plays again after it.
TEST(WaveOutAudioDevice, LoopsTheRingAndCountsBytesInRealTime) {
    if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no sound device";
    auto device = make_waveout_audio_device();
    ASSERT_TRUE(device->open());
    EXPECT_FALSE(device->open());  // already open
    // A short ring of 0.1 s so that a few laps pass quickly.
    std::vector<int16_t> ring(4410 * 2);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int16_t>(i % 200 - 100);
    const auto ring_bytes = static_cast<uint32_t>(ring.size() * 2);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(device->play(ring.data(), ring_bytes)) << "round " << round;
        EXPECT_FALSE(device->play(ring.data(), ring_bytes));  // already playing
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const uint32_t played = device->position_bytes();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(played % 4, 0u);
        // Past several laps of the ring, and not ahead of the clock by more than the device's
        // own buffering.
        EXPECT_GT(played, 4 * ring_bytes) << "round " << round;
        EXPECT_LT(played, static_cast<uint32_t>((seconds + 0.25) * bytes_per_second));
        device->reset();
        EXPECT_EQ(device->position_bytes(), 0u);
    }
    device->close();
    EXPECT_FALSE(device->play(ring.data(), ring_bytes));
    device->close();
}

}  // namespace
