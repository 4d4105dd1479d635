/*
 * Drives two audio devices through the same calls: the SDL one, whose driver is chosen through
 * environment variables so that results do not hang on a sound card, and a test device steered by
 * the shared test_device record. ScopedEnv objects are declared before the device, so the
 * variables are in place when it is made and are restored after it is gone. SDL playback moves on
 * while the test waits, so progress is awaited with eventually() instead of a fixed pause.
 */
#include "audio_device.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "player/player.h"

namespace {

using namespace yolka;

// Environment for one test, put back afterwards.
class ScopedEnv {
  public:
    // Copies the old value before setenv, which may invalidate the pointer from getenv. had_ tells
    // a variable that was set but empty from one that was not set at all, which the destructor
    // must remove again.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

  private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// Polls every 2 ms and returns as soon as the condition holds. The 20 seconds are only a ceiling
// for slow machines, after which it gives false.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Reads the file as 16-bit samples in the machine's byte order. An odd last byte is dropped, and a
// file that cannot be opened gives an empty result.
std::vector<int16_t> read_samples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The process id keeps test runs going on at the same time from sharing a file.
std::filesystem::path temp_file(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string(name) + "-" + std::to_string(getpid()) + ".raw");
}

TEST(SdlAudioDevice, NoDeviceFailsQuietly) {
    // The disk driver cannot open a file in a folder that does not exist: a sure way to have
    // no device, whatever the machine has.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", "/nonexistent-yolka-dir/played.raw");
    testing::internal::CaptureStderr();
    auto device = make_sdl_audio_device();
    EXPECT_FALSE(device->open());
    EXPECT_EQ(device->position_bytes(), 0u);
    // Both calls must be harmless, and silent, on a device that never opened.
    device->reset();
    device->close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SdlAudioDevice, AlsaPrintsNothingWhateverItFinds) {
    // Without a sound card ALSA would print several lines while SDL probes it.
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    testing::internal::CaptureStderr();
    auto device = make_sdl_audio_device();
    // The result is left unchecked because it depends on the machine; only the silence counts.
    device->open();
    device->close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SdlAudioDevice, PlayPositionAdvancesAndRestartsAfterReset) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::vector<int16_t> ring(4410 * 2, 100);
    auto device = make_sdl_audio_device();
    ASSERT_TRUE(device->open());
    EXPECT_FALSE(device->open());  // already open
    EXPECT_EQ(device->position_bytes(), 0u);
    ASSERT_TRUE(device->play(ring.data(), static_cast<uint32_t>(ring.size() * 2)));
    EXPECT_FALSE(device->play(ring.data(), static_cast<uint32_t>(ring.size() * 2)));
    // The position counts all bytes played and does not wrap with the ring: it has to pass 4410 *
    // 4 = 17640, one full round.
    ASSERT_TRUE(eventually([&] { return device->position_bytes() > ring.size() * 2; }));
    EXPECT_EQ(device->position_bytes() % 4, 0u);

    device->reset();
    EXPECT_EQ(device->position_bytes(), 0u);
    // A second reset in a row must change nothing, and play() has to work again after it.
    device->reset();
    ASSERT_TRUE(device->play(ring.data(), static_cast<uint32_t>(ring.size() * 2)));
    ASSERT_TRUE(eventually([&] { return device->position_bytes() > 0; }));
    device->close();
    device->close();
    EXPECT_FALSE(device->play(ring.data(), static_cast<uint32_t>(ring.size() * 2)));
}

TEST(SdlAudioDevice, DiskDriverRecordsTheRingLoopingFromItsFirstFrame) {
    const auto path = temp_file("yolka-ring");
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", path.string());
    // Every frame says where in the ring it is; none is silent.
    constexpr int frames = 4410;
    std::vector<int16_t> ring(frames * 2);
    for (int i = 0; i < frames; ++i) {
        // Adding 1 keeps frame 0 from looking like silence, which is trimmed off below. The
        // negated right channel exposes swapped sides.
        ring[2 * i] = static_cast<int16_t>(i + 1);
        ring[2 * i + 1] = static_cast<int16_t>(-(i + 1));
    }
    uint32_t heard = 0;
    {
        auto device = make_sdl_audio_device();
        ASSERT_TRUE(device->open());
        ASSERT_TRUE(device->play(ring.data(), frames * 4));
        // More than three rounds, so the seam from the last frame back to the first is recorded
        // several times.
        ASSERT_TRUE(eventually([&] { return device->position_bytes() > 3 * frames * 4; }));
        heard = device->position_bytes();
        device->reset();
        device->close();
    }
    // The device has been closed and destroyed by now, so the recording is complete.
    const std::vector<int16_t> played = read_samples(path);
    std::filesystem::remove(path);

    size_t start = 0;
    while (start < played.size() && played[start] == 0) ++start;
    size_t end = played.size();
    while (end > start && played[end - 1] == 0) --end;
    // An odd start would mean that the sound began on a right sample.
    ASSERT_EQ(start % 2, 0u);
    // The file must hold at least as many bytes as the device claimed to have played.
    ASSERT_GE((end - start) * 2, heard);
    for (size_t i = start, frame = 0; i < end; i += 2, ++frame) {
        // Frame 4409 expects 4410, and frame 4410 expects 1 again.
        const int expected = static_cast<int>(frame % frames) + 1;
        ASSERT_EQ(played[i], expected) << "frame " << frame;
        ASSERT_EQ(played[i + 1], -expected) << "frame " << frame;
    }
}

TEST(TestAudioDevice, ReportsTheSetPositionOnlyWhilePlaying) {
    // The record is shared between tests, so leftovers from an earlier one have to go first.
    reset_test_device();
    auto device = make_test_audio_device();
    test_device.refuse_open = true;
    EXPECT_FALSE(device->open());
    test_device.refuse_open = false;
    ASSERT_TRUE(device->open());
    test_device.position = 1234;
    EXPECT_EQ(device->position_bytes(), 0u);
    const int16_t ring[4] = {};
    ASSERT_TRUE(device->play(ring, sizeof ring));
    EXPECT_EQ(device->position_bytes(), 1234u);
    EXPECT_EQ(test_device.ring.load(), ring);
    device->reset();
    EXPECT_EQ(device->position_bytes(), 0u);
    EXPECT_FALSE(test_device.is_playing.load());
    // This resets the smart pointer, not the playback: the device is destroyed, which must close
    // it and count exactly one close.
    device.reset();
    EXPECT_FALSE(test_device.is_open.load());
    EXPECT_EQ(test_device.closes.load(), 1);
}

}  // namespace
