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
    double scale = largest > 0.0 ? peak * full / largest : 0.0;
    sample.frames.resize(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        double v = std::round(signal[i] * scale);
        sample.frames[i] = int16_t(std::clamp(v, -full - 1.0, full));
    }
    if (sample.loop_mode == 1) {
        sample.loop_start = 0;
        sample.loop_length = uint32_t(sample.frames.size());
    }
}

OnePole::OnePole(double cutoff_hz) : a_(1.0 - std::exp(-two_pi * cutoff_hz / synth_rate)) {}

namespace {

void copy_envelope(const Envelope& envelope, EnvelopePoint* points, uint8_t& count,
                   uint8_t& sustain, uint8_t& loop_start, uint8_t& loop_end, uint8_t& flags) {
    if (envelope.points.size() > 12) fail("too many envelope points");
    count = uint8_t(envelope.points.size());
    std::copy(envelope.points.begin(), envelope.points.end(), points);
    flags = count >= 2 ? 1 : 0;
    sustain = loop_start = loop_end = 0;
    if (envelope.sustain >= 0) {
        sustain = uint8_t(envelope.sustain);
        flags |= 2;
    }
    if (envelope.loop_start >= 0) {
        loop_start = uint8_t(envelope.loop_start);
        loop_end = uint8_t(envelope.loop_end);
        flags |= 4;
    }
}

}  // namespace

void set_volume_envelope(Instrument& instrument, const Envelope& envelope) {
    copy_envelope(envelope, instrument.volume_envelope, instrument.volume_point_count,
                  instrument.volume_sustain, instrument.volume_loop_start,
                  instrument.volume_loop_end, instrument.volume_flags);
}

void set_panning_envelope(Instrument& instrument, const Envelope& envelope) {
    copy_envelope(envelope, instrument.panning_envelope, instrument.panning_point_count,
                  instrument.panning_sustain, instrument.panning_loop_start,
                  instrument.panning_loop_end, instrument.panning_flags);
}

}  // namespace summer
