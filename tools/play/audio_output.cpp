/*
 * Plays one song at a time through an SDL device: the audio thread calls fill, which renders
 * frames from the current song and puts silence after them. The song and its frame counters change
 * under the device lock, while the pause, finish and peak values are atomics read without it.
 * Songs are not owned here, so whoever takes one back from swap_song has to free it.
 */
#include "audio_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace play {

bool AudioOutput::open(int rate, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    sdl_started_ = true;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // About 23 ms at 44100: short enough for keys to feel immediate, long enough not to starve.
    want.samples = rate > 96000 ? 4096 : rate > 48000 ? 2048 : 1024;
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the hardware differs, so the song renders at `rate`.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        // The message is taken before close, whose own SDL calls could replace it.
        error = SDL_GetError();
        close();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

// Each step is undone once and then marked as undone, so this works after a failed open and again
// from the destructor.
void AudioOutput::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (sdl_started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdl_started_ = false;
    }
}

yolka_player* AudioOutput::swap_song(yolka_player* song, int64_t end_frame) {
    yolka_player* old = nullptr;
    // Song, position and end frame change under one lock, so the callback cannot pair the new song
    // with the old end. The pause flag is left alone and carries over to the next song.
    locked([&] {
        old = song_;
        song_ = song;
        yolka_position position{};
        next_frame_ = yolka_get_position(song, &position) == YOLKA_OK ? position.frame : 0;
        end_frame_ = end_frame;
        finished_.store(song == nullptr, std::memory_order_release);
    });
    return old;
}

void AudioOutput::take_peaks(int& left, int& right) {
    // Reading and clearing in one exchange means that a peak stored by the callback in between is
    // not lost.
    left = peak_left_.exchange(0, std::memory_order_relaxed);
    right = peak_right_.exchange(0, std::memory_order_relaxed);
}

void SDLCALL AudioOutput::callback(void* self, Uint8* stream, int length) {
    // length is in bytes, and a stereo frame of two 16-bit samples takes 4.
    static_cast<AudioOutput*>(self)->fill(reinterpret_cast<int16_t*>(stream),
                                          static_cast<size_t>(length) / 4);
}

void AudioOutput::fill(int16_t* out, size_t frames) {
    size_t done = 0;
    if (song_ != nullptr && !paused_.load(std::memory_order_relaxed) &&
        !finished_.load(std::memory_order_relaxed)) {
        size_t want = frames;
        if (end_frame_ >= 0) {
            // With the end at 1000 and the next frame at 900, a request for 1024 gives 100. The
            // lower bound covers a seek beyond the end.
            want = static_cast<size_t>(
                std::clamp<int64_t>(end_frame_ - next_frame_, 0, static_cast<int64_t>(frames)));
        }
        done = want > 0 ? yolka_render_s16(song_, out, want) : 0;
        next_frame_ += static_cast<int64_t>(done);
        // A short block means that the song or its end frame has been reached, also when want was
        // cut to 0.
        if (done < frames) finished_.store(true, std::memory_order_release);
        int left = 0, right = 0;
        for (size_t i = 0; i < done; ++i) {
            left = std::max(left, std::abs(static_cast<int>(out[2 * i])));
            right = std::max(right, std::abs(static_cast<int>(out[2 * i + 1])));
        }
        // Keep the louder of this block and what the screen has not taken yet.
        int seen = peak_left_.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once left is stored or a louder value
        // is already there.
        while (left > seen && !peak_left_.compare_exchange_weak(seen, left)) {
        }
        seen = peak_right_.load(std::memory_order_relaxed);
        while (right > seen && !peak_right_.compare_exchange_weak(seen, right)) {
        }
    }
    // Silences whatever was not rendered, which is the whole block when paused, finished or
    // without a song.
    std::memset(out + 2 * done, 0, (frames - done) * 4);
}

}  // namespace play
