// The sound device: SDL2 in callback mode, pulling frames from the song being played.
//
// The callback runs on SDL's audio thread and holds the device lock while it runs; everything
// else touches the song only inside locked(), so one player is never used by two threads at
// once. The callback neither blocks nor allocates.
#ifndef YOLKA_PLAY_AUDIO_OUTPUT_H
#define YOLKA_PLAY_AUDIO_OUTPUT_H

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "yolka/yolka.h"

namespace play {

class AudioOutput {
  public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput() { close(); }

    // Opens the default device for 16-bit stereo at `rate` and starts it (silent until a song
    // is given). On failure, `error` says why.
    bool open(int rate, std::string& error);
    void close();

    // Hands `song` (or null) to the callback, to play from its current position up to the
    // frame `end_frame` of its timeline (-1: to its end). Returns the song it played before,
    // for the caller to free.
    yolka_player* swap_song(yolka_player* song, int64_t end_frame);

    // Runs f() while the callback cannot run.
    template <class F>
    void locked(F&& f) {
        if (device_ != 0) SDL_LockAudioDevice(device_);
        f();
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    // After a seek (inside locked()): where the song now is, for the end frame.
    void moved_to(int64_t frame) { next_frame_ = frame; }

    void set_paused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }
    bool paused() const { return paused_.load(std::memory_order_relaxed); }
    // True once the song given last has played to its end or to its end frame.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // The loudest left and right samples played since the last call, 0..32768.
    void take_peaks(int& left, int& right);

  private:
    static void SDLCALL callback(void* self, Uint8* stream, int length);
    void fill(int16_t* out, size_t frames);

    SDL_AudioDeviceID device_ = 0;
    bool sdl_started_ = false;
    // Guarded by the device lock.
    yolka_player* song_ = nullptr;
    int64_t next_frame_ = 0;
    int64_t end_frame_ = -1;
    std::atomic<bool> paused_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> peak_left_{0};
    std::atomic<int> peak_right_{0};
};

}  // namespace play

#endif
