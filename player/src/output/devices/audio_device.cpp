/*
 * Chooses which kind of sound output the player gets and supplies a soundless one for tests.
 * create_audio_device calls the stored factory, or makes the SDL device when none is set. A test
 * device takes its orders from the shared test_device and reports there what was done to it, while
 * its own two flags hold it to the order open, play, reset, close.
 */
#include "audio_device.h"

#include <chrono>

namespace yolka {
namespace {

std::atomic<AudioDeviceFactory> device_factory{nullptr};

class TestAudioDevice final : public AudioDevice {
  public:
    // Closing here keeps is_open and is_playing from staying true after a device is dropped while
    // in use.
    ~TestAudioDevice() override { close(); }

    bool open() override {
        if (test_device.refuse_open.load() || opened_) return false;
        opened_ = true;
        test_device.opens.fetch_add(1);
        test_device.is_open.store(true);
        return true;
    }

    bool play(const int16_t* ring, uint32_t ring_bytes) override {
        if (!opened_ || playing_ || test_device.refuse_play.load()) return false;
        playing_ = true;
        started_ = std::chrono::steady_clock::now();
        test_device.ring.store(ring);
        test_device.ring_bytes.store(ring_bytes);
        test_device.plays.fetch_add(1);
        test_device.is_playing.store(true);
        return true;
    }

    uint32_t position_bytes() override {
        if (!playing_) return 0;
        if (!test_device.clocked.load()) return test_device.position.load();
        const auto elapsed = std::chrono::steady_clock::now() - started_;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
        // Multiplies before dividing to keep fractions of a second: 500000 microseconds at speed 2
        // give 44100 frames, or 176400 bytes at 4 a frame. The cast below makes the count wrap at
        // 32 bits.
        const auto frames = static_cast<uint64_t>(micros) *
                            static_cast<uint64_t>(test_device.clock_speed.load()) * 44100 / 1000000;
        return static_cast<uint32_t>(frames * 4);
    }

    void reset() override {
        // An idle reset isn't counted, so resets matches the plays that were really stopped.
        if (!playing_) return;
        playing_ = false;
        test_device.resets.fetch_add(1);
        test_device.is_playing.store(false);
        test_device.ring.store(nullptr);
    }

    void close() override {
        if (!opened_) return;
        reset();
        opened_ = false;
        test_device.closes.fetch_add(1);
        test_device.is_open.store(false);
    }

  private:
    bool opened_ = false;
    bool playing_ = false;
    std::chrono::steady_clock::time_point started_{};
};

}  // namespace

TestDeviceControl test_device;

std::unique_ptr<AudioDevice> create_audio_device() {
    const AudioDeviceFactory factory = device_factory.load();
    return factory != nullptr ? factory() : make_sdl_audio_device();
}

void set_audio_device_factory(AudioDeviceFactory factory) {
    device_factory.store(factory);
}

// A device still alive keeps its own opened_ and playing_, so devices should be closed before this
// is called.
void reset_test_device() {
    test_device.refuse_open = false;
    test_device.refuse_play = false;
    test_device.position = 0;
    test_device.clocked = false;
    test_device.clock_speed = 1;
    test_device.opens = 0;
    test_device.plays = 0;
    test_device.resets = 0;
    test_device.closes = 0;
    test_device.is_open = false;
    test_device.is_playing = false;
    test_device.ring = nullptr;
    test_device.ring_bytes = 0;
}

std::unique_ptr<AudioDevice> make_test_audio_device() {
    return std::make_unique<TestAudioDevice>();
}

}  // namespace yolka
