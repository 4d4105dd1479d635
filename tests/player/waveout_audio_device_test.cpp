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

// The ring loops in real time: once the sound starts, the byte count grows at 44100 frames a
// second, far past the ring's length; a reset puts it back to zero, and the device plays again.
TEST(WaveOutAudioDevice, LoopsTheRingAndCountsBytesInRealTime) {
    if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no sound device";
    auto device = make_waveout_audio_device();
    ASSERT_TRUE(device->open());
    EXPECT_FALSE(device->open());  // already open
    // A short ring of 0.1 s so that many laps pass quickly.
    std::vector<int16_t> ring(4410 * 2);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int16_t>(i % 200 - 100);
    const auto ring_bytes = static_cast<uint32_t>(ring.size() * 2);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(device->play(ring.data(), ring_bytes)) << "round " << round;
        EXPECT_FALSE(device->play(ring.data(), ring_bytes));  // already playing
        // A sound server may take a moment to start a new stream.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        uint32_t first = 0;
        while ((first = device->position_bytes()) == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(first, 0u) << "round " << round << ": the position never moved";
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const uint32_t last = device->position_bytes();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(last % 4, 0u);
        EXPECT_GT(last, 8 * ring_bytes) << "round " << round;
        const double rate = (last - first) / seconds;
        EXPECT_NEAR(rate, bytes_per_second, bytes_per_second * 0.2) << "round " << round;
        device->reset();
        EXPECT_EQ(device->position_bytes(), 0u);
    }
    device->close();
    EXPECT_FALSE(device->play(ring.data(), ring_bytes));
    device->close();
}

}  // namespace
