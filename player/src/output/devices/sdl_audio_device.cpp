// The real output, through SDL2 in callback mode: SDL's audio thread copies the ring out at a
// wrapping offset and counts what it has taken, which is the play position.
#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "audio_device.h"

namespace yolka {
namespace {

void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

void quiet_sdl(void*, int, SDL_LogPriority, const char*) {}

// The player prints nothing: ALSA (which SDL loads) and SDL itself would otherwise write to
// stderr when there is no sound card, and SDL's disk driver announces itself.
void silence_libraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(quiet_alsa);
        SDL_LogSetOutputFunction(quiet_sdl, nullptr);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    });
}

class SdlAudioDevice final : public AudioDevice {
  public:
    ~SdlAudioDevice() override { close(); }

    bool open() override {
        if (device_ != 0) return false;
        silence_libraries();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // SDL's dummy driver paces other sizes badly; 1024 frames keeps every driver steady.
        want.samples = 1024;
        want.callback = feed;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;  // opened paused: SDL plays silence until play()
    }

    bool play(const int16_t* ring, uint32_t ring_bytes) override {
        if (device_ == 0 || ring_ != nullptr || ring == nullptr || ring_bytes < 4) return false;
        SDL_LockAudioDevice(device_);
        ring_ = reinterpret_cast<const uint8_t*>(ring);
        ring_bytes_ = ring_bytes;
        offset_ = 0;
        consumed_.store(0, std::memory_order_release);
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    uint32_t position_bytes() override {
        // A read-modify-write, so that the caller's later ring writes are ordered after the
        // callback's reads of the bytes counted, and its earlier writes before later reads.
        return consumed_.fetch_add(0, std::memory_order_acq_rel);
    }

    void reset() override {
        if (device_ == 0) return;
        SDL_PauseAudioDevice(device_, 1);  // no callback runs once this returns
        SDL_LockAudioDevice(device_);
        ring_ = nullptr;
        ring_bytes_ = 0;
        offset_ = 0;
        consumed_.store(0, std::memory_order_release);
        SDL_UnlockAudioDevice(device_);
    }

    void close() override {
        if (device_ == 0) return;
        reset();
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    static void SDLCALL feed(void* user, Uint8* out, int len) {
        auto* self = static_cast<SdlAudioDevice*>(user);
        self->consumed_.load(std::memory_order_acquire);
        if (self->ring_ == nullptr || len <= 0) {
            std::memset(out, 0, len > 0 ? static_cast<size_t>(len) : 0);
            return;
        }
        uint32_t wanted = static_cast<uint32_t>(len);
        while (wanted > 0) {
            const uint32_t run = std::min(wanted, self->ring_bytes_ - self->offset_);
            std::memcpy(out, self->ring_ + self->offset_, run);
            out += run;
            wanted -= run;
            self->offset_ += run;
            if (self->offset_ == self->ring_bytes_) self->offset_ = 0;
        }
        self->consumed_.fetch_add(static_cast<uint32_t>(len), std::memory_order_acq_rel);
    }

    SDL_AudioDeviceID device_ = 0;
    // Touched by the callback; changed only with the device locked or paused.
    const uint8_t* ring_ = nullptr;
    uint32_t ring_bytes_ = 0;
    uint32_t offset_ = 0;
    std::atomic<uint32_t> consumed_{0};
};

}  // namespace

std::unique_ptr<AudioDevice> make_sdl_audio_device() {
    return std::make_unique<SdlAudioDevice>();
}

}  // namespace yolka
