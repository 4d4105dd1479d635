// The sound output the engine plays its ring through, and the switch that lets tests swap it.
#ifndef YOLKA_PLAYER_AUDIO_DEVICE_H
#define YOLKA_PLAYER_AUDIO_DEVICE_H

#include <atomic>
#include <cstdint>
#include <memory>

namespace yolka {

// One output of 44100 Hz 16-bit stereo (left first) that loops a single buffer without end.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Claims the output; false, quickly and silently, when there is none.
    virtual bool open() = 0;
    // Starts looping `ring` (whole frames) from its first byte. The ring must stay alive and
    // unmoved until reset().
    virtual bool play(const int16_t* ring, uint32_t ring_bytes) = 0;
    // Bytes handed to the listener since play(), as a 32-bit count that wraps.
    virtual uint32_t position_bytes() = 0;
    // Stops playback; afterwards the device no longer touches the ring. Harmless when idle.
    virtual void reset() = 0;
    // Releases the output. Harmless when not open.
    virtual void close() = 0;
};

using AudioDeviceFactory = std::unique_ptr<AudioDevice> (*)();

// A new device of the current kind (the desktop's sound system unless a test chose otherwise).
std::unique_ptr<AudioDevice> create_audio_device();
// Chooses the kind of device create_audio_device makes; null restores the real one.
void set_audio_device_factory(AudioDeviceFactory factory);

std::unique_ptr<AudioDevice> make_sdl_audio_device();

// A device with no sound whose play position the test sets, or lets run on a clock. Every test
// device made shares the one control block below.
struct TestDeviceControl {
    std::atomic<bool> refuse_open{false};
    std::atomic<bool> refuse_play{false};
    // Manual mode: position_bytes() reports `position`. Clocked mode: it reports the bytes a
    // real device would have played since play() at `clock_speed` times real time.
    std::atomic<uint32_t> position{0};
    std::atomic<bool> clocked{false};
    std::atomic<int> clock_speed{1};
    // What the engine did with it.
    std::atomic<int> opens{0};
    std::atomic<int> plays{0};
    std::atomic<int> resets{0};
    std::atomic<int> closes{0};
    std::atomic<bool> is_open{false};
    std::atomic<bool> is_playing{false};
    std::atomic<const int16_t*> ring{nullptr};
    std::atomic<uint32_t> ring_bytes{0};
};

extern TestDeviceControl test_device;

// Puts every field of test_device back to its start value.
void reset_test_device();
std::unique_ptr<AudioDevice> make_test_audio_device();

}  // namespace yolka

#endif
