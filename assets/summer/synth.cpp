/*
 * Turns computed signals into stored samples: store_frames scales and rounds a signal into integer
 * frames, while tune and tune_to_rate set the pitch fields that go with them. Pitches out of range
 * and envelopes with too many points end the program through fail.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace summer {

void fail(const char* message) {
    std::fprintf(stderr, "summer-composer: %s\n", message);
    std::exit(1);
}

void tune(SongSample& sample, double cycles_per_frame, double pitch_hz) {
    // C-4 with relative note r and finetune 2u plays frames at 8363 * 2^(r/12 + u/768) Hz.
    double semitones = 12.0 * std::log2(pitch_hz / (cycles_per_frame * 8363.0));
    // Rounding to the nearest semitone leaves at most half a semitone over, so units stays in
    // -32..32 and 2 * units fits int8_t. Frames tuned to 44100 per second give 28.78 semitones:
    // relative note 29, units -14, finetune -28.
    double whole = std::round(semitones);
    int units = int(std::lround((semitones - whole) * 64.0));
    if (whole < -96 || whole > 95) fail("sample pitch out of range");
    sample.relative_note = int8_t(whole);
    sample.finetune = int8_t(2 * units);
}

void tune_to_rate(SongSample& sample, double frames_per_second) {
    tune(sample, middle_c_hz / frames_per_second);
}

void store_frames(SongSample& sample, const std::vector<double>& signal, double peak) {
    double largest = 0.0;
    for (double v : signal) largest = std::max(largest, std::fabs(v));
    double full = sample.bits == 8 ? 127.0 : 32767.0;
    // An empty or silent signal has no magnitude to divide by, so it gets scale 0.
    double scale = largest > 0.0 ? peak * full / largest : 0.0;
    sample.frames.resize(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        double v = std::round(signal[i] * scale);
        sample.frames[i] = int16_t(std::clamp(v, -full - 1.0, full));
    }
}

OnePole::OnePole(double cutoff_hz) : a_(1.0 - std::exp(-two_pi * cutoff_hz / synth_rate)) {}

Envelope envelope(std::vector<EnvelopePoint> points, int sustain, int loop_start, int loop_end) {
    if (points.size() > 12) fail("too many envelope points");
    Envelope e;
    // A lone point leaves flag 1 clear; flags 2 and 4 mark sustain and loop.
    e.flags = points.size() >= 2 ? 1 : 0;
    if (sustain >= 0) {
        e.sustain = uint8_t(sustain);
        e.flags |= 2;
    }
    if (loop_start >= 0) {
        e.loop_start = uint8_t(loop_start);
        e.loop_end = uint8_t(loop_end);
        e.flags |= 4;
    }
    e.points = std::move(points);
    return e;
}

}  // namespace summer
