#include "instruments.h"

#include <algorithm>
#include <cmath>

#include "synth.h"

namespace summer {
namespace {

SongInstrument make_instrument(const char* name, SongSample sample) {
    SongInstrument instrument;
    instrument.name = name;
    instrument.samples.push_back(std::move(sample));
    return instrument;
}

// A soft strike: inharmonic partials that die away before the loop, over a steady tone of
// fundamental and weak second and third harmonics that loops four cycles at a time.
SongInstrument celesta() {
    constexpr int cycle = 84;
    constexpr int attack = cycle * 120;
    constexpr int loop = cycle * 4;
    std::vector<double> s(attack + loop);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / synth_rate;
        double phase = two_pi * double(i) / cycle;
        double v = std::sin(phase) + 0.12 * std::sin(2 * phase) + 0.04 * std::sin(3 * phase);
        if (int(i) < attack) {
            double fade = 0.5 * (1.0 + std::cos(std::numbers::pi * double(i) / attack));
            v += fade * (0.45 * std::exp(-t / 0.030) * std::sin(4 * phase) +
                         0.30 * std::exp(-t / 0.050) * std::sin(2.76 * phase) +
                         0.18 * std::exp(-t / 0.020) * std::sin(5.40 * phase));
            v *= std::min(1.0, double(i) / 40.0);
        }
        s[i] = v;
    }
    SongSample sample;
    sample.name = "celesta";
    sample.bits = 16;
    sample.loop = Loop::forward;
    sample.loop_start = attack;
    sample.loop_length = loop;
    sample.volume = 48;
    sample.pan = 160;
    store_frames(sample, s, 0.9);
    tune(sample, 1.0 / cycle);

    SongInstrument instrument = make_instrument("Celesta", std::move(sample));
    instrument.volume_envelope =
        envelope({{0, 64}, {4, 54}, {16, 38}, {40, 22}, {80, 11}, {140, 4}, {220, 0}});
    // A small sway on the strike that settles while the key is held and drifts after release.
    instrument.panning_envelope = envelope({{0, 26}, {8, 38}, {16, 32}, {60, 42}}, 2);
    instrument.fadeout = 512;
    return instrument;
}

// A glockenspiel bar: the inharmonic partials of a free bar, each dying at its own pace. It rings
// while the key is held and is damped on release.
SongInstrument bells() {
    const double f0 = 1046.502 / synth_rate;  // C-6 drawn, played at every pitch
    const int length = int(synth_rate * 1.1);
    struct Partial {
        double ratio, amplitude, decay;
    };
    const Partial partials[] = {
        {1.0, 1.0, 0.55}, {2.76, 0.40, 0.20}, {5.40, 0.22, 0.08}, {8.93, 0.10, 0.04}};
    std::vector<double> s(length);
    for (int i = 0; i < length; ++i) {
        double t = double(i) / synth_rate;
        double v = 0.0;
        for (const Partial& p : partials) {
            v += p.amplitude * std::exp(-t / p.decay) * std::sin(two_pi * f0 * p.ratio * i);
        }
        double tail = std::min(1.0, double(length - i) / (0.1 * synth_rate));
        s[i] = v * std::min(1.0, i / 20.0) * tail;
    }
    SongSample sample;
    sample.name = "glockenspiel";
    sample.bits = 16;
    sample.volume = 40;
    sample.pan = 96;
    store_frames(sample, s, 0.9);
    tune(sample, f0);

    SongInstrument instrument = make_instrument("Bells", std::move(sample));
    instrument.volume_envelope = envelope({{0, 64}, {2, 64}, {12, 0}}, 1);
    instrument.fadeout = 1024;
    return instrument;
}

// Sum of harmonics of one cycle of `cycle` frames; `amplitude(h)` gives harmonic h's sine
// weight. Loops seamlessly over any whole number of cycles.
std::vector<double> harmonic_cycles(int cycle, int cycles, int harmonics, auto amplitude) {
    std::vector<double> s(size_t(cycle) * cycles);
    for (size_t i = 0; i < s.size(); ++i) {
        double phase = two_pi * double(i) / cycle;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h) v += amplitude(h) * std::sin(h * phase);
        s[i] = v;
    }
    return s;
}

// 8-bit reedy lead: a saw and a quarter-width pulse, band-limited for the melody's range, with a
// breathing loop in its volume envelope and a delayed vibrato.
SongInstrument lead() {
    constexpr int cycle = 128;
    auto s = harmonic_cycles(cycle, 2, 24, [](int h) {
        double saw = 1.0 / h;
        double pulse = 2.0 / (h * std::numbers::pi) * std::sin(h * std::numbers::pi * 0.25);
        return (0.55 * saw + 0.45 * pulse) / (1.0 + (h / 10.0) * (h / 10.0));
    });
    SongSample sample;
    sample.name = "reed lead";
    sample.bits = 8;
    sample.loop = Loop::forward;
    sample.loop_start = 0;
    sample.loop_length = uint32_t(s.size());
    sample.volume = 44;
    sample.pan = 128;
    store_frames(sample, s, 0.95);
    tune(sample, 1.0 / cycle);

    SongInstrument instrument = make_instrument("Lead", std::move(sample));
    instrument.volume_envelope = envelope({{0, 0}, {2, 64}, {8, 46}, {20, 54}, {32, 46}}, -1, 2, 4);
    instrument.fadeout = 2048;
    instrument.vibrato_type = 0;
    instrument.vibrato_sweep = 24;
    instrument.vibrato_depth = 5;
    instrument.vibrato_rate = 20;
    return instrument;
}

// A warm pad of three detuned saw-like voices. All its frequencies are whole multiples of
// 1/(2 * loop) cycles a frame and every partial is a cosine, so the sound is mirror-symmetric
// about both ends of the loop and a ping-pong loop plays it back without a seam.
SongInstrument pad() {
    constexpr int loop = 22050;  // frequencies in whole hertz at 44100 frames a second
    const double voices_hz[] = {261.0, 262.0, 263.0};
    Noise signs(7);
    std::vector<double> s(loop, 0.0);
    for (double f : voices_hz) {
        for (int h = 1; h <= 30; ++h) {
            double a = (1.0 / h) / (1.0 + (h / 5.0) * (h / 5.0));
            if (signs.next() < 0) a = -a;
            double w = two_pi * f * h / (2.0 * loop);
            for (int i = 0; i < loop; ++i) s[i] += a * std::cos(w * i);
        }
    }
    SongSample sample;
    sample.name = "pad";
    sample.bits = 16;
    sample.loop = Loop::ping_pong;
    sample.loop_start = 0;
    sample.loop_length = loop;
    sample.volume = 36;
    sample.pan = 128;
    store_frames(sample, s, 0.9);
    tune(sample, 262.0 / (2.0 * loop));

    SongInstrument instrument = make_instrument("Pad", std::move(sample));
    instrument.volume_envelope = envelope({{0, 0}, {24, 48}, {48, 44}, {90, 0}}, 2);
    // Slow swing between the sides for as long as the note lasts.
    instrument.panning_envelope = envelope({{0, 32}, {48, 22}, {144, 42}, {240, 22}}, -1, 1, 3);
    instrument.fadeout = 256;
    instrument.vibrato_type = 0;
    instrument.vibrato_sweep = 0;
    instrument.vibrato_depth = 2;
    instrument.vibrato_rate = 6;
    return instrument;
}

// A round plucked bass: bright overtones that fade in the first quarter second over a steady
// cosine-phase tone. The steady part is even about every half cycle, so a ping-pong loop over
// one half cycle repeats it exactly.
SongInstrument bass() {
    constexpr int cycle = 512;
    constexpr int half = cycle / 2;
    constexpr int attack = half * 40;
    const double steady[] = {1.0, -0.5, 0.28, -0.12, 0.06};
    std::vector<double> s(attack + half);
    for (size_t i = 0; i < s.size(); ++i) {
        double phase = two_pi * double(i) / cycle;
        double v = 0.0;
        for (int h = 1; h <= 5; ++h) v += steady[h - 1] * std::cos(h * phase);
        if (int(i) < attack) {
            double t = double(i) / synth_rate;
            double fade = 0.5 * (1.0 + std::cos(std::numbers::pi * double(i) / attack));
            double bright = 0.0;
            for (int h = 2; h <= 10; ++h) bright += (0.5 / h) * std::cos(h * phase);
            v += fade * std::exp(-t / 0.05) * bright;
            v *= std::min(1.0, double(i) / 30.0);
        }
        s[i] = v;
    }
    SongSample sample;
    sample.name = "bass";
    sample.bits = 16;
    sample.loop = Loop::ping_pong;
    sample.loop_start = attack;
    sample.loop_length = half;
    sample.volume = 52;
    sample.pan = 128;
    store_frames(sample, s, 0.9);
    tune(sample, 1.0 / cycle);

    SongInstrument instrument = make_instrument("Bass", std::move(sample));
    instrument.volume_envelope = envelope({{0, 64}, {10, 50}, {40, 42}, {46, 0}}, 2);
    instrument.fadeout = 1024;
    return instrument;
}

// 8-bit square wave for the arpeggios, odd harmonics only up to the eleventh.
SongInstrument chip() {
    constexpr int cycle = 128;
    auto s = harmonic_cycles(cycle, 1, 11, [](int h) { return h % 2 ? 1.0 / h : 0.0; });
    SongSample sample;
    sample.name = "chip square";
    sample.bits = 8;
    sample.loop = Loop::forward;
    sample.loop_start = 0;
    sample.loop_length = cycle;
    sample.volume = 32;
    sample.pan = 128;
    store_frames(sample, s, 0.9);
    tune(sample, 1.0 / cycle);

    SongInstrument instrument = make_instrument("Chip", std::move(sample));
    instrument.volume_envelope = envelope({{0, 64}, {3, 44}, {10, 30}, {16, 0}}, 2);
    instrument.fadeout = 4096;
    return instrument;
}

// A sine swept down from about 150 Hz to 48 Hz, with a short noisy click.
SongInstrument kick() {
    const int length = int(synth_rate * 0.40);
    Noise noise(11);
    OnePole click_filter(3000.0);
    std::vector<double> s(length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        double t = i / synth_rate;
        double f = 48.0 + 100.0 * std::exp(-t / 0.035);
        phase += two_pi * f / synth_rate;
        double body = std::sin(phase) * std::exp(-t / 0.22) * std::min(1.0, t / 0.002);
        double click = click_filter.low(noise.next()) * std::exp(-t / 0.004) * 0.6;
        double tail = std::min(1.0, (length - i) / (0.05 * synth_rate));
        s[i] = (body + click) * tail;
    }
    SongSample sample;
    sample.name = "kick";
    sample.bits = 16;
    sample.volume = 64;
    sample.pan = 128;
    store_frames(sample, s, 0.95);
    tune_to_rate(sample, synth_rate);
    return make_instrument("Kick", std::move(sample));
}

// A short tone body swept from 190 Hz under a longer burst of filtered noise.
SongInstrument snare() {
    const int length = int(synth_rate * 0.30);
    Noise noise(23);
    OnePole high(900.0);
    OnePole low(9000.0);
    std::vector<double> s(length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        double t = i / synth_rate;
        phase += two_pi * (150.0 + 40.0 * std::exp(-t / 0.02)) / synth_rate;
        double body = 0.7 * std::sin(phase) * std::exp(-t / 0.05);
        double hiss = low.low(high.high(noise.next())) * 1.6 * std::exp(-t / 0.09);
        double tail = std::min(1.0, (length - i) / (0.04 * synth_rate));
        s[i] = (body + hiss) * std::min(1.0, t / 0.001) * tail;
    }
    SongSample sample;
    sample.name = "snare";
    sample.bits = 16;
    sample.volume = 48;
    sample.pan = 140;
    store_frames(sample, s, 0.95);
    tune_to_rate(sample, synth_rate);
    return make_instrument("Snare", std::move(sample));
}

// 8-bit closed hat: bright noise, gone in a tenth of a second.
SongInstrument hat() {
    const int length = int(synth_rate * 0.10);
    Noise noise(31);
    OnePole high1(6000.0);
    OnePole high2(6000.0);
    std::vector<double> s(length);
    for (int i = 0; i < length; ++i) {
        double t = i / synth_rate;
        s[i] = high2.high(high1.high(noise.next())) * std::exp(-t / 0.022);
    }
    SongSample sample;
    sample.name = "hat";
    sample.bits = 8;
    sample.volume = 32;
    sample.pan = 100;
    store_frames(sample, s, 0.95);
    tune_to_rate(sample, synth_rate);
    return make_instrument("Hat", std::move(sample));
}

// 8-bit sleigh bells: a cluster of high jingling partials with a shimmer of noise. The tail is a
// ping-pong loop (any sound played backwards joins itself) that the volume envelope lets die.
SongInstrument sleigh() {
    const int length = int(synth_rate * 0.30);
    const int loop_start = int(synth_rate * 0.10);
    const double jingles[] = {2637.0, 3520.0, 4186.0, 5274.0, 6272.0, 7040.0};
    Noise noise(43);
    OnePole high(5000.0);
    std::vector<double> s(length);
    for (int i = 0; i < length; ++i) {
        double t = i / synth_rate;
        double v = 0.0;
        for (int k = 0; k < 6; ++k) {
            double wobble = 1.0 + 0.5 * std::sin(two_pi * (13.0 + 7.0 * k) * t + k);
            v += wobble * std::sin(two_pi * jingles[k] * t + 1.7 * k) / 6.0;
        }
        v += 0.5 * high.high(noise.next());
        double attack = std::min(1.0, t / 0.002);
        double settle = t < 0.1 ? 1.0 + 1.5 * (1.0 - t / 0.1) : 1.0;
        s[i] = v * attack * settle;
    }
    SongSample sample;
    sample.name = "sleigh bells";
    sample.bits = 8;
    sample.loop = Loop::ping_pong;
    sample.loop_start = loop_start;
    sample.loop_length = length - loop_start;
    sample.volume = 24;
    sample.pan = 176;
    store_frames(sample, s, 0.95);
    tune_to_rate(sample, synth_rate);

    SongInstrument instrument = make_instrument("Sleigh bells", std::move(sample));
    instrument.volume_envelope = envelope({{0, 64}, {4, 36}, {12, 14}, {24, 0}});
    return instrument;
}

}  // namespace

std::vector<SongInstrument> make_instruments() {
    std::vector<SongInstrument> all;
    all.push_back(celesta());
    all.push_back(bells());
    all.push_back(lead());
    all.push_back(pad());
    all.push_back(bass());
    all.push_back(chip());
    all.push_back(kick());
    all.push_back(snare());
    all.push_back(hat());
    all.push_back(sleigh());
    return all;
}

}  // namespace summer
