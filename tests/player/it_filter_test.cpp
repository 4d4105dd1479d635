// IT's resonant low-pass filter: Zxx through the MIDI macros (the default ones and a song's own),
// the instrument's cut-off and resonance, the filter envelope, background notes and seeks. A noise
// sample played at its own rate makes the output's spectrum over the unfiltered one's the filter's
// response, checked against the filter's formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "library_songs.h"
#include "songwriter/it.h"
#include "yolka/yolka.h"

namespace {

using itwriter::Cell;
using itwriter::Instrument;
using itwriter::no_note;
using itwriter::no_volume;
using itwriter::Sample;
using itwriter::Song;

constexpr int rate = 44100;
constexpr int row_frames = 6 * 882;  // speed 6, tempo 125
const int16_t c5 = itwriter::note("C-5");

Sample noise() {
    Sample s;
    s.name = "noise";
    s.sixteen_bit = true;
    s.c5speed = rate;  // one sample frame per output frame at C-5
    uint32_t seed = 1;
    for (int i = 0; i < 65536; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.data.push_back(static_cast<int16_t>((static_cast<int32_t>(seed >> 16) - 32768) / 4));
    }
    s.loop = true;
    s.loop_end = 65536;
    return s;
}

// One channel, the noise as sample 1 (and instrument 1 with `instruments`).
Song noise_song(bool instruments = false) {
    Song song;
    song.channels = 1;
    song.orders = {0};
    song.add_pattern(16);
    song.samples.push_back(noise());
    if (instruments) {
        song.flags |= 0x04;
        song.instruments.push_back(Instrument::of_sample("noise", 1));
    }
    return song;
}

Cell effect(char letter, uint8_t param, int16_t note = no_note) {
    return {note, static_cast<uint8_t>(note == no_note ? 0 : 1), no_volume, letter, param};
}

std::vector<int16_t> render_bytes(const std::vector<uint8_t>& bytes, size_t frames) {
    yolka_status status = YOLKA_OK;
    yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), nullptr, &status);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return {};
    std::vector<int16_t> out(frames * 2, 0);
    out.resize(yolka_render_s16(p, out.data(), frames) * 2);
    yolka_free(p);
    return out;
}

std::vector<int16_t> render(const Song& song, size_t frames = 16 * row_frames) {
    return render_bytes(itwriter::write_it(song), frames);
}

// Power of the left channel near `hz` over frames [from, to): Hann-windowed blocks of 2048
// frames, half overlapping, at three frequencies around it.
double power_near(const std::vector<int16_t>& pcm, int from, int to, double hz) {
    constexpr int n = 2048;
    constexpr double pi = 3.141592653589793;
    double sum = 0;
    for (int start = from; start + n <= to && static_cast<size_t>(start + n) * 2 <= pcm.size();
         start += n / 2) {
        for (const double f : {hz * 0.97, hz, hz * 1.03}) {
            std::complex<double> acc = 0;
            for (int i = 0; i < n; ++i) {
                const double w = 0.5 - 0.5 * std::cos(2 * pi * i / n);
                acc += w * pcm[static_cast<size_t>(start + i) * 2] *
                       std::polar(1.0, -2 * pi * f * i / rate);
            }
            sum += std::norm(acc);
        }
    }
    return sum;
}

// How much a render lets through at `hz` against the unfiltered one, in dB.
double gain_db(const std::vector<int16_t>& filtered, const std::vector<int16_t>& plain, int from,
               int to, double hz) {
    return 10 * std::log10(power_near(filtered, from, to, hz) / power_near(plain, from, to, hz));
}

// The filter's response at `hz` for a cut-off and resonance (0..127), from its formula.
double response_db(double cutoff, double resonance, double hz) {
    constexpr double pi = 3.141592653589793;
    const double fc = 110 * std::pow(2.0, 0.25 + cutoff / 24);
    const double r = rate / (2 * pi * fc);
    const double q = std::pow(10.0, -resonance * 24 / (128 * 20)) / 2;
    const double d = (2 * q - std::min((1 - 2 * q) / r, 2.0)) * r;
    const double e = r * r;
    const double a = 1 / (1 + d + e), b = (d + 2 * e) / (1 + d + e), c = -e / (1 + d + e);
    const std::complex<double> z = std::polar(1.0, -2 * pi * hz / rate);
    return 20 * std::log10(std::abs(a / (1.0 - b * z - c * z * z)));
}

// Energy of the frame-to-frame differences over the energy: high for bright sound.
double brightness(const std::vector<int16_t>& pcm, int from, int to) {
    double diff = 0, all = 0;
    for (int i = from + 1; i < to; ++i) {
        const double x = pcm[static_cast<size_t>(i) * 2];
        const double d = x - pcm[static_cast<size_t>(i - 1) * 2];
        diff += d * d;
        all += x * x;
    }
    return diff / all;
}

struct ResponseCase {
    const char* name;
    Song song;
    double cutoff, resonance;  // the filter the song should have from row 2 on
};

std::vector<ResponseCase> response_cases() {
    std::vector<ResponseCase> cases;
    {
        Song s = noise_song();
        s.patterns[0].at(0, 0) = effect('Z', 0x20, c5);
        cases.push_back({"Z20", s, 32, 0});
    }
    {
        Song s = noise_song();
        s.patterns[0].at(0, 0) = effect('Z', 0x60, c5);
        cases.push_back({"Z60", s, 96, 0});
    }
    {
        // Z8F is resonance 120 by the default macros; alone, it filters at cut-off 127.
        Song s = noise_song();
        s.patterns[0].at(0, 0) = effect('Z', 0x8F, c5);
        cases.push_back({"Z8F", s, 127, 120});
        s.patterns[0].at(1, 0) = effect('Z', 0x40);
        cases.push_back({"Z8F then Z40", s, 64, 120});
    }
    {
        Song s = noise_song(true);
        s.instruments[0].filter_cutoff = 0x80 | 64;
        s.instruments[0].filter_resonance = 0x80 | 100;
        s.patterns[0].at(0, 0) = {c5, 1};
        cases.push_back({"instrument cut-off 64, resonance 100", s, 64, 100});
        // The instrument's settings come with every note, over what Zxx set before.
        s.patterns[0].at(0, 0) = effect('Z', 0x10, c5);
        s.patterns[0].at(1, 0) = {c5, 1};
        cases.push_back({"instrument settings at the next note", s, 64, 100});
    }
    {
        // A filter envelope holding at -16 takes the cut-off to (-16 + 32) / 64 of its value.
        Song s = noise_song(true);
        s.instruments[0].filter_cutoff = 0x80 | 100;
        s.instruments[0].pitch.flags = 0x81;
        s.instruments[0].pitch.nodes = {{-16, 0}, {-16, 10}};
        s.patterns[0].at(0, 0) = {c5, 1};
        cases.push_back({"filter envelope at -16 on cut-off 100", s, 25, 0});
        // Without a cut-off of the instrument's, the envelope scales 127.
        s.instruments[0].filter_cutoff = 0;
        s.instruments[0].pitch.nodes = {{0, 0}};
        cases.push_back({"filter envelope at 0", s, 63.5, 0});
    }
    {
        // The song's own macros: SF1 sets the resonance, SF0 the cut-off.
        Song s = noise_song();
        s.midi_config.resize(153);
        s.midi_config[9] = "F0F000z";
        s.midi_config[10] = "F0F001z";
        s.patterns[0].at(0, 0) = effect('S', 0xF1, c5);
        s.patterns[0].at(1, 0) = effect('Z', 0x50);
        s.patterns[0].at(2, 0) = effect('S', 0xF0);
        s.patterns[0].at(3, 0) = effect('Z', 0x30);
        cases.push_back({"embedded SF1 resonance 80, SF0 cut-off 48", s, 48, 80});
    }
    return cases;
}

TEST(ItFilter, ResponseFollowsTheFormula) {
    Song plain_song = noise_song();
    plain_song.patterns[0].at(0, 0) = {c5, 1};
    const auto plain = render(plain_song);
    ASSERT_EQ(plain.size(), 16u * row_frames * 2);
    for (const ResponseCase& c : response_cases()) {
        const auto out = render(c.song);
        ASSERT_EQ(out.size(), plain.size()) << c.name;
        for (const double hz : {300.0, 700.0, 1500.0, 3000.0, 6000.0}) {
            const double want = response_db(c.cutoff, c.resonance, hz);
            // Far down, the 16-bit output's own noise takes over.
            if (want < -40) continue;
            EXPECT_NEAR(gain_db(out, plain, 4 * row_frames, 16 * row_frames, hz), want, 1.0)
                << c.name << " at " << hz << " Hz";
        }
    }
}

TEST(ItFilter, CutoffDarkensAndResonancePeaks) {
    Song s = noise_song();
    s.patterns[0].at(0, 0) = {c5, 1};
    const auto plain = render(s);
    s.patterns[0].at(0, 0) = effect('Z', 0x40, c5);  // 830 Hz
    const auto low = render(s);
    s.patterns[0].at(1, 0) = effect('Z', 0x8F);
    const auto peaked = render(s);
    const int from = 3 * row_frames, to = 16 * row_frames;
    EXPECT_LT(brightness(low, from, to), brightness(plain, from, to) / 20);
    EXPECT_LT(gain_db(low, plain, from, to, 6000), -30);
    EXPECT_GT(gain_db(peaked, plain, from, to, 700), gain_db(low, plain, from, to, 700) + 8);
}

TEST(ItFilter, CutoffTopWithoutResonanceIsNoFilter) {
    Song s = noise_song();
    s.patterns[0].at(0, 0) = {c5, 1};
    const auto plain = render(s);
    s.patterns[0].at(0, 0) = effect('Z', 0x7F, c5);
    EXPECT_EQ(render(s), plain);
    // Z80 (resonance 0) and an empty macro (SF1, Z90 by default) leave it so.
    s.patterns[0].at(1, 0) = effect('Z', 0x80);
    s.patterns[0].at(2, 0) = effect('S', 0xF1);
    s.patterns[0].at(3, 0) = effect('Z', 0x20);
    s.patterns[0].at(4, 0) = effect('Z', 0x90);
    EXPECT_EQ(render(s), plain);

    // A note already filtered keeps its filter through Z7F; the next note starts without one.
    Song once = noise_song();
    once.patterns[0].at(0, 0) = effect('Z', 0x40, c5);
    const auto filtered = render(once);
    once.patterns[0].at(2, 0) = effect('Z', 0x7F);
    EXPECT_EQ(render(once), filtered);
    once.patterns[0].at(4, 0) = {c5, 1};
    const auto restarted = render(once);
    EXPECT_GT(brightness(restarted, 5 * row_frames, 16 * row_frames),
              20 * brightness(filtered, 5 * row_frames, 16 * row_frames));
}

TEST(ItFilter, FilterEnvelopeMovesTheCutoff) {
    Song s = noise_song(true);
    auto& e = s.instruments[0].pitch;
    e.flags = 0x81;
    e.nodes = {{-32, 0}, {32, 96}};
    s.patterns[0].at(0, 0) = {c5, 1};
    const auto out = render(s);
    double last = 0;
    for (int row = 1; row < 16; row += 3) {
        const double now = brightness(out, row * row_frames, (row + 1) * row_frames);
        EXPECT_GT(now, last * 1.5) << "row " << row;
        last = now;
    }
    // The same envelope as pitch moves the pitch, and leaves the sound unfiltered.
    e.flags = 0x01;
    const auto pitched = render(s);
    EXPECT_GT(brightness(pitched, row_frames, 2 * row_frames),
              20 * brightness(out, row_frames, 2 * row_frames));
}

// The filter's output stays within twice the sample range: a full-scale saw at the resonance
// peak is held there, a quarter of it passes with the peak's whole gain.
TEST(ItFilter, OutputIsClippedAtTwiceTheSampleRange) {
    double ratio[2] = {};
    for (const int divisor : {1, 4}) {
        int32_t peak[2] = {};
        for (const bool filtered : {false, true}) {
            Song s = noise_song(true);
            Sample saw;
            saw.name = "saw";
            for (int k = 0; k < 64; ++k)
                saw.data.push_back(static_cast<int16_t>((k * 4 - 128) / divisor));
            saw.loop = true;
            saw.loop_end = 64;
            saw.c5speed = 16726;  // G-5 plays at 392 Hz, just below the peak
            s.samples = {saw};
            if (filtered) {
                s.instruments[0].filter_cutoff = 0x80 | 40;  // 415 Hz
                s.instruments[0].filter_resonance = 0x80 | 96;
            }
            s.patterns[0].at(0, 0) = {itwriter::note("G-5"), 1};
            for (const int16_t v : render(s, 4 * row_frames)) {
                peak[filtered] = std::max<int32_t>(peak[filtered], std::abs(v));
            }
        }
        ratio[divisor == 4] = static_cast<double>(peak[1]) / peak[0];
    }
    EXPECT_LT(ratio[0], 2.2);
    EXPECT_GT(ratio[1], 3.0);
}

// What the filter holds back at the top is what it feeds back, not its output: a full-scale saw
// at the highest resonance rounds off at its peaks (Impulse Tracker: 2.03, 2.08 and 2.62 times
// the unfiltered peak at cut-off 0, 40 and 127) instead of sitting flat at a clip level, which
// crackles.
TEST(ItFilter, LoudResonanceIsHeldWithoutFlatTops) {
    const struct {
        int cutoff;
        double ratio;
    } cases[] = {{0, 2.03}, {40, 2.08}, {127, 2.62}};
    for (const auto [cutoff, ratio] : cases) {
        int32_t peak[2] = {};
        int longest = 0;
        for (const bool filtered : {false, true}) {
            Song s = noise_song(true);
            Sample saw;
            saw.name = "saw";
            for (int k = 0; k < 64; ++k) saw.data.push_back(static_cast<int16_t>(k * 4 - 128));
            saw.loop = true;
            saw.loop_end = 64;
            saw.c5speed = 16726;
            s.samples = {saw};
            if (filtered) {
                s.instruments[0].filter_cutoff = static_cast<uint8_t>(0x80 | cutoff);
                s.instruments[0].filter_resonance = 0x80 | 127;
            }
            s.patterns[0].at(0, 0) = {itwriter::note(cutoff == 0 ? "C-3" : "G-5"), 1};
            const auto out = render(s, 4 * row_frames);
            for (size_t i = 0; i < out.size(); i += 2) {
                peak[filtered] = std::max<int32_t>(peak[filtered], std::abs(out[i]));
            }
            int run = 0;
            for (size_t i = 2; filtered && i < out.size(); i += 2) {
                run = out[i] == out[i - 2] && std::abs(out[i]) >= peak[1] - 1 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        EXPECT_NEAR(static_cast<double>(peak[1]) / peak[0], ratio, 0.05) << "cut-off " << cutoff;
        EXPECT_LE(longest, 1) << "cut-off " << cutoff;
    }
}

// A note the new-note action moves to the background keeps its filter and its outputs: it goes on
// exactly as if no new note had come, here a silent one of an instrument that sets no filter.
TEST(ItFilter, BackgroundNoteKeepsItsFilter) {
    Song s = noise_song(true);
    s.instruments[0].nna = 1;  // continue
    Sample quiet = noise();
    quiet.data.assign(quiet.data.size(), 0);
    s.samples.push_back(quiet);
    s.instruments.push_back(Instrument::of_sample("quiet", 2));
    s.instruments[1].filter_cutoff = 0x80 | 127;
    s.instruments[1].filter_resonance = 0x80;
    s.patterns[0].at(0, 0) = effect('Z', 0x30, c5);
    s.patterns[0].at(1, 0) = effect('Z', 0x8A);
    const auto alone = render(s);
    s.patterns[0].at(4, 0) = {c5, 2};
    const auto joined = render(s);
    ASSERT_EQ(joined.size(), alone.size());
    EXPECT_EQ(joined, alone);
    EXPECT_LT(brightness(joined, 5 * row_frames, 16 * row_frames), 0.05);
}

// Macro strings are read with care: what sends no whole cut-off or resonance message (other
// messages, stray bytes, lower-case digits, no terminating NUL) does nothing.
TEST(ItFilter, GarbledMacrosDoNoHarm) {
    Song s = noise_song();
    s.patterns[0].at(0, 0) = {c5, 1};
    const auto plain = render(s);
    const std::string garbled[] = {
        "F0F000",  "F0F002z", "\xff\xfe\x01z", std::string(32, 'F'), std::string("F0F0\0z", 6),
        "90 z 7F", "f0f00020"};
    for (const std::string& m : garbled) {
        Song g = s;
        g.midi_config.assign(153, m);
        g.patterns[0].at(0, 0) = effect('Z', 0x20, c5);
        g.patterns[0].at(1, 0) = effect('Z', 0x85);
        EXPECT_EQ(render(g), plain) << m;
    }
    // Spaces are fine, and a fixed macro's own value counts.
    Song ok = s;
    ok.midi_config.assign(153, "");
    ok.midi_config[25] = "F0 F0 00 20";
    ok.patterns[0].at(0, 0) = effect('Z', 0x80, c5);
    Song same = s;
    same.patterns[0].at(0, 0) = effect('Z', 0x20, c5);
    EXPECT_EQ(render(ok), render(same));
    // A file that says it carries a configuration: what stands there instead is no macro; and
    // where the file ends before the configuration would, the default macros stay.
    auto said = itwriter::write_it(same);
    said[0x2E] |= 0x08;
    EXPECT_EQ(render_bytes(said, plain.size() / 2), plain);
    Song tiny = same;
    tiny.samples[0].data.resize(200);
    tiny.samples[0].loop_end = 200;
    auto short_file = itwriter::write_it(tiny);
    const auto tiny_default = render_bytes(short_file, 4 * row_frames);
    short_file[0x2E] |= 0x08;
    EXPECT_EQ(render_bytes(short_file, 4 * row_frames), tiny_default);
    tiny.patterns[0].at(0, 0) = {c5, 1};
    EXPECT_NE(render(tiny, 4 * row_frames), tiny_default);
}

TEST(ItFilter, SeeksLandExactlyInFilteredSound) {
    Song s = noise_song(true);
    s.instruments[0].nna = 1;
    s.instruments[0].pitch.flags = 0x83;  // looping filter envelope
    s.instruments[0].pitch.nodes = {{-20, 0}, {20, 30}};
    s.instruments[0].pitch.loop_end = 1;
    auto& p = s.patterns[0];
    p.at(0, 0) = effect('Z', 0x8C, c5);
    p.at(5, 0) = effect('Z', 0x50, c5);
    p.at(9, 0) = effect('Z', 0x30, itwriter::note("G-5"));
    library_songs::expect_exact_seeks("filtered", itwriter::write_it(s), 1);
}

}  // namespace
