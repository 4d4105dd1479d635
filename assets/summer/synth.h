// Small sound-making helpers for the song's instruments: tuning, noise, filters and the
// conversion of a float signal into stored sample frames.
#ifndef YOLKA_ASSETS_SUMMER_SYNTH_H
#define YOLKA_ASSETS_SUMMER_SYNTH_H

#include <cstdint>
#include <numbers>
#include <vector>

#include "song.h"

namespace summer {

inline constexpr double two_pi = 2.0 * std::numbers::pi;
// Frames per second at which the instruments are drawn.
inline constexpr double synth_rate = 44100.0;
// Concert pitch of middle C, the note C-4 of the song's patterns.
inline constexpr double middle_c_hz = 261.6255653;

// Reports a broken song description and ends the composer with a failure.
[[noreturn]] void fail(const char* message);

// Sets relative_note and finetune so that note C-4 sounds `pitch_hz` when the sample holds
// `cycles_per_frame` cycles of its fundamental per frame. The player's linear table moves 64
// period units per semitone and takes half the finetune, so an even finetune is exact.
void tune(SongSample& sample, double cycles_per_frame, double pitch_hz = middle_c_hz);

// Tunes an unpitched sound so that C-4 plays its frames at `frames_per_second`.
void tune_to_rate(SongSample& sample, double frames_per_second);

// Scales the signal so that its largest magnitude is `peak` of full scale and stores it in the
// sample at its bit width (8-bit values in -128..127, 16-bit in -32768..32767). A sample
// without a loop leaves its loop fields at 0.
void store_frames(SongSample& sample, const std::vector<double>& signal, double peak);

// Deterministic white noise in -1..1, the same on every platform.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    double next() {
        // xorshift32
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483648.0 - 1.0;
    }

  private:
    uint32_t state_;
};

// One-pole low-pass; `cutoff_hz` at synth_rate.
class OnePole {
  public:
    explicit OnePole(double cutoff_hz);
    double low(double x) {
        y_ += a_ * (x - y_);
        return y_;
    }
    double high(double x) { return x - low(x); }

  private:
    double a_;
    double y_ = 0.0;
};

// An envelope in instrument ticks; a negative index leaves sustain or loop off.
Envelope envelope(std::vector<EnvelopePoint> points, int sustain = -1, int loop_start = -1,
                  int loop_end = -1);

}  // namespace summer

#endif
