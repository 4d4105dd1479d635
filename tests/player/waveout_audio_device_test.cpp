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

// The ring loops without end: the byte count goes on past several lengths of the ring (a buffer
// played once would stop at one), never far ahead of the clock; a reset puts it back to zero,
// and the device plays again. (Under Wine the count can fall behind the clock where Wine's sound
// thread lags, and runs ahead by what it has handed to the sound server; how the music keeps
// time is checked end to end through a sound server.)
TEST(WaveOutAudioDevice, LoopsTheRingWithoutEnd) {
    if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no sound device";
    auto device = make_waveout_audio_device();
    ASSERT_TRUE(device->open());
    EXPECT_FALSE(device->open());  // already open
    // A ring of half a second, so that a few laps pass quickly.
    std::vector<int16_t> ring(22050 * 2);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int16_t>(i % 200 - 100);
    const auto ring_bytes = static_cast<uint32_t>(ring.size() * 2);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(device->play(ring.data(), ring_bytes)) << "round " << round;
        const auto start = Clock::now();
        EXPECT_FALSE(device->play(ring.data(), ring_bytes));  // already playing
        uint32_t played = 0;
        bool ahead = false;
        while ((played = device->position_bytes()) <= 3 * ring_bytes &&
               Clock::now() - start < std::chrono::seconds(10)) {
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // Slack for what the device hands on ahead of playing (a sound server's buffer).
            ahead = ahead || played > (seconds + 0.5) * bytes_per_second;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GT(played, 3 * ring_bytes) << "round " << round;
        EXPECT_FALSE(ahead) << "round " << round << ": the count ran ahead of the clock";
        EXPECT_EQ(played % 4, 0u);
        device->reset();
        EXPECT_EQ(device->position_bytes(), 0u);
    }
    device->close();
    EXPECT_FALSE(device->play(ring.data(), ring_bytes));
    device->close();
}

}  // namespace
