// IT's MIDI macros as they reach the resonant filter: the bytes a macro sends (several messages
// in one, hexadecimal digits in pairs or alone) and the letters filled in when Zxx runs (z, n, h,
// o, v, u), each after the row's note. Every song is self-checking: the left track runs the macro,
// the right one plays the same noise through the filter an instrument sets, and the two sides
// must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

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
constexpr int rows = 8;
const int16_t c5 = itwriter::note("C-5");

Sample noise() {
    Sample s;
    s.name = "noise";
    s.sixteen_bit = true;
    s.c5speed = rate;
    uint32_t seed = 1;
    for (int i = 0; i < 65536; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.data.push_back(static_cast<int16_t>((static_cast<int32_t>(seed >> 16) - 32768) / 4));
    }
    s.loop = true;
    s.loop_end = 65536;
    return s;
}

// The rule's track `left` panned hard left, the plain one `right` hard right; instrument 1
// plays the noise unfiltered, instrument 2 through the cut-off (and resonance) given.
Song pair(int cutoff, int resonance = -1, int channels = 2, int left = 0, int right = 1) {
    Song s;
    s.channels = channels;
    s.flags |= 0x04;
    s.orders = {0};
    s.add_pattern(rows);
    s.channel_pan.fill(32);
    s.channel_pan[left] = 0;
    s.channel_pan[right] = 64;
    s.samples.push_back(noise());
    s.instruments.push_back(Instrument::of_sample("plain", 1));
    s.instruments.push_back(Instrument::of_sample("filtered", 1));
    if (cutoff >= 0) s.instruments[1].filter_cutoff = static_cast<uint8_t>(0x80 | cutoff);
    if (resonance >= 0) s.instruments[1].filter_resonance = static_cast<uint8_t>(0x80 | resonance);
    s.midi_config.resize(153);
    s.midi_config[9] = "F0F000z";  // SF0
    return s;
}

Cell z(uint8_t param, int16_t note = no_note, int16_t volume = no_volume) {
    return {note, static_cast<uint8_t>(note == no_note ? 0 : 1), volume, 'Z', param};
}

std::vector<int16_t> render(const Song& song) {
    const auto bytes = itwriter::write_it(song);
    yolka_status status = YOLKA_OK;
    yolka_player* p = yolka_load_memory(bytes.data(), bytes.size(), nullptr, &status);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return {};
    std::vector<int16_t> out(size_t{rows} * row_frames * 2, 0);
    out.resize(yolka_render_s16(p, out.data(), rows * row_frames) * 2);
    yolka_free(p);
    return out;
}

// How far the left side strays from the right from row `from` on, over the left's own level;
// the side that is quiet is checked to be sounding.
double mismatch(const std::vector<int16_t>& pcm, int from) {
    double diff = 0, all = 0;
    for (size_t i = static_cast<size_t>(from) * row_frames * 2; i + 1 < pcm.size(); i += 2) {
        const double d = pcm[i] - pcm[i + 1];
        diff += d * d;
        all += static_cast<double>(pcm[i]) * pcm[i];
    }
    EXPECT_GT(all, 0.0);
    return std::sqrt(diff / all);
}

struct MacroCase {
    const char* name;
    std::function<Song()> song;
    int from = 1;  // the first row where both sides must agree
};

std::vector<MacroCase> macro_cases() {
    std::vector<MacroCase> cases;
    // Impulse Tracker follows every filter message a macro sends.
    cases.push_back({"two messages in one macro", [] {
                         Song s = pair(0x40, 0x60);
                         s.midi_config[25] = "F0F00040F0F00160";  // Z80
                         s.patterns[0].at(0, 0) = z(0x80, c5);
                         s.patterns[0].at(0, 1) = {c5, 2};
                         return s;
                     }});
    // Zxx runs after the row's note has set its instrument's filter, and wins.
    cases.push_back({"Zxx beside a note of a filtering instrument",
                     [] {
                         Song s = pair(0x60, 0x70);
                         s.instruments.push_back(Instrument::of_sample("dark", 1));
                         s.instruments[2].filter_cutoff = 0x80 | 0x30;
                         s.instruments[2].filter_resonance = 0x80 | 0x70;
                         s.patterns[0].at(0, 0) = {c5, 3, no_volume, 'Z', 0x60};
                         s.patterns[0].at(0, 1) = {c5, 2};
                         return s;
                     },
                     0});
    // The messages take effect one by one: Z81 sets cut-off 127 on a resonant filter, then
    // resonance 0, which keeps the voice's filter as the first message left it.
    cases.push_back({"messages one by one",
                     [] {
                         Song s = pair(127, 0x70);
                         s.instruments.push_back(Instrument::of_sample("dark", 1));
                         s.instruments[2].filter_cutoff = 0x80 | 0x30;
                         s.instruments[2].filter_resonance = 0x80 | 0x70;
                         s.midi_config[26] = "F0F0007FF0F00100";  // Z81
                         s.patterns[0].at(0, 0) = {c5, 3};
                         s.patterns[0].at(2, 0) = z(0x81);
                         s.patterns[0].at(0, 1) = {c5, 2};
                         return s;
                     },
                     3});
    // z in a fixed macro is the whole parameter, 0x80 or more: the filter keeps its cut-off.
    cases.push_back({"z of a fixed macro",
                     [] {
                         Song s = pair(0x40);
                         s.midi_config[25 + 0x10] = "F0F000z";  // Z90
                         s.patterns[0].at(0, 0) = z(0x40, c5);
                         s.patterns[0].at(1, 0) = z(0x90, c5);
                         s.patterns[0].at(1, 1) = {c5, 2};
                         return s;
                     },
                     2});
    // n: the row's note as the cell names it (C-4 is 48), before the instrument's keyboard.
    cases.push_back({"n", [] {
                         Song s = pair(48);
                         s.midi_config[9] = "F0F000n";
                         s.patterns[0].at(0, 0) = z(0x00, itwriter::note("C-4"));
                         s.patterns[0].at(0, 1) = {itwriter::note("C-4"), 2};
                         return s;
                     }});
    cases.push_back({"n through a keyboard that maps C-5 to D-5", [] {
                         Song s = pair(60);
                         s.midi_config[9] = "F0F000n";
                         s.instruments[0].keyboard[60][0] = 62;
                         s.instruments[1].keyboard[60][0] = 62;
                         s.patterns[0].at(0, 0) = z(0x00, c5);
                         s.patterns[0].at(0, 1) = {c5, 2};
                         return s;
                     }});
    // h: the track, counted from 0.
    cases.push_back({"h", [] {
                         Song s = pair(5, -1, 7, 5, 4);
                         s.midi_config[9] = "F0F000h";
                         s.patterns[0].at(0, 5) = z(0x00, c5);
                         s.patterns[0].at(0, 4) = {c5, 2};
                         return s;
                     }});
    // o: the last offset's parameter.
    cases.push_back({"o",
                     [] {
                         Song s = pair(-1);
                         s.midi_config[10] = "F0F000o";  // SF1
                         auto& p = s.patterns[0];
                         p.at(0, 0) = {c5, 1, no_volume, 'O', 0x20};
                         p.at(0, 1) = {c5, 1, no_volume, 'O', 0x20};
                         p.at(1, 0) = {no_note, 0, no_volume, 'S', 0xF1};
                         p.at(2, 0) = z(0x00);
                         p.at(2, 1) = z(0x20);
                         return s;
                     },
                     2});
    // v: the velocity, twice the row's volume through the channel's, the sample's, the
    // instrument's and the song's volumes.
    cases.push_back({"v at volume 40", [] {
                         Song s = pair(80);
                         s.midi_config[9] = "F0F000v";
                         s.patterns[0].at(0, 0) = z(0x00, c5, 40);
                         s.patterns[0].at(0, 1) = {c5, 2, 40};
                         return s;
                     }});
    cases.push_back({"v at volume 40, channel volume 32", [] {
                         Song s = pair(40);
                         s.channel_volume[0] = s.channel_volume[1] = 32;
                         s.midi_config[9] = "F0F000v";
                         s.patterns[0].at(0, 0) = z(0x00, c5, 40);
                         s.patterns[0].at(0, 1) = {c5, 2, 40};
                         return s;
                     }});
    cases.push_back({"v at volume 40, sample volume 32", [] {
                         Song s = pair(40);
                         s.samples[0].global_volume = 32;
                         s.midi_config[9] = "F0F000v";
                         s.patterns[0].at(0, 0) = z(0x00, c5, 40);
                         s.patterns[0].at(0, 1) = {c5, 2, 40};
                         return s;
                     }});
    cases.push_back({"v at volume 40, song volume 64", [] {
                         Song s = pair(40);
                         s.global_volume = 64;
                         s.midi_config[9] = "F0F000v";
                         s.patterns[0].at(0, 0) = z(0x00, c5, 40);
                         s.patterns[0].at(0, 1) = {c5, 2, 40};
                         return s;
                     }});
    // At the top, 128, v is held at 127: the next note plays unfiltered.
    cases.push_back({"v at volume 64",
                     [] {
                         Song s = pair(-1);
                         s.midi_config[10] = "F0F000v";
                         auto& p = s.patterns[0];
                         p.at(0, 0) = z(0x40, c5, 64);
                         p.at(1, 0) = {no_note, 0, no_volume, 'S', 0xF1};
                         p.at(2, 0) = z(0x00);
                         p.at(3, 0) = {c5, 1};
                         p.at(3, 1) = {c5, 1};
                         return s;
                     },
                     4});
    // u: v through the volume envelope (and the fade) too.
    for (const char* letter : {"u", "v"}) {
        const bool u = letter[0] == 'u';
        cases.push_back({u ? "u under a volume envelope at 32" : "v under a volume envelope at 32",
                         [letter, u] {
                             Song s = pair(u ? 40 : 80);
                             for (Instrument& ins : s.instruments) {
                                 ins.volume.flags = 0x01;
                                 ins.volume.nodes = {{32, 0}, {32, 10}};
                             }
                             s.midi_config[9] = std::string("F0F000") + letter;
                             s.patterns[0].at(0, 0) = z(0x00, c5, 40);
                             s.patterns[0].at(0, 1) = {c5, 2, 40};
                             return s;
                         }});
    }
    // The fade-out counts as this tick leaves it: 7 steps of 32 by row 2 after a note off on
    // row 1, 80 * 800 / 1024.
    cases.push_back({"u through the fade-out",
                     [] {
                         Song s = pair(62);
                         s.instruments[0].fadeout = s.instruments[1].fadeout = 32;
                         s.midi_config[10] = "F0F000u";  // SF1
                         auto& p = s.patterns[0];
                         p.at(0, 0) = {c5, 1, 40, 'S', 0xF1};
                         p.at(1, 0) = {itwriter::note_off, 0};
                         p.at(2, 0) = z(0x00);
                         p.at(0, 1) = {c5, 2, 40};
                         p.at(1, 1) = {itwriter::note_off, 0};
                         return s;
                     },
                     3});
    cases.push_back({"u at volume 40, song and instrument volumes at half", [] {
                         Song s = pair(20);
                         s.global_volume = 64;
                         s.instruments[0].global_volume = s.instruments[1].global_volume = 64;
                         s.midi_config[9] = "F0F000u";
                         s.patterns[0].at(0, 0) = z(0x00, c5, 40);
                         s.patterns[0].at(0, 1) = {c5, 2, 40};
                         return s;
                     }});
    // The bytes: digits pair up across spaces, a lone one is a byte, upper case only; a letter
    // is a byte of its own. Every macro is the string; Z20 then Z85 run it.
    const struct {
        const char* text;
        int cutoff;
    } strings[] = {{"F0F000zz", 0x20}, {"F0F0007G", 7},      {"F0F000123", 0x12},
                   {"F0F0004z", 4},    {"F0F000 4 0", 0x40}, {"F0F000z7F", 0x20}};
    for (const auto& m : strings) {
        cases.push_back({m.text, [m] {
                             Song s = pair(m.cutoff);
                             s.midi_config.assign(153, m.text);
                             s.patterns[0].at(0, 0) = z(0x20, c5);
                             s.patterns[0].at(1, 0) = z(0x85);
                             s.patterns[0].at(0, 1) = {c5, 2};
                             return s;
                         }});
    }
    return cases;
}

TEST(ItMacro, LettersAndMessagesSetTheFilterAsTheInstrumentWould) {
    for (const MacroCase& c : macro_cases()) {
        const auto pcm = render(c.song());
        ASSERT_EQ(pcm.size(), size_t{rows} * row_frames * 2) << c.name;
        EXPECT_LT(mismatch(pcm, c.from), 0.01) << c.name;
    }
}

// The filter through note delays and portamento, learned the same way: left the rule, right
// the plain equivalent. Instrument 3 filters at cut-off 0x30, resonance 0x70; Z80 sets the same.
std::vector<MacroCase> timing_cases() {
    const auto dark = [](int sample = 1, int channels = 2) {
        Song s = pair(-1, -1, channels);
        s.samples.push_back(noise());
        s.instruments.push_back(Instrument::of_sample("dark", static_cast<uint8_t>(sample)));
        s.instruments[2].filter_cutoff = 0x80 | 0x30;
        s.instruments[2].filter_resonance = 0x80 | 0x70;
        s.midi_config[25] = "F0F00030F0F00170";
        return s;
    };
    std::vector<MacroCase> cases;
    // A delayed note brings its instrument's filter at its own tick; until then the last note
    // plays on unfiltered. Right: that note cut at tick 3, and on a third track a note delayed
    // as long through the filter Z80 set before.
    cases.push_back({"note delay",
                     [dark] {
                         Song s = dark(1, 3);
                         s.channel_pan[2] = 64;
                         auto& p = s.patterns[0];
                         p.at(0, 0) = {c5, 1};
                         p.at(1, 0) = {c5, 3, no_volume, 'S', 0xD3};
                         p.at(0, 1) = {c5, 1};
                         p.at(1, 1) = {no_note, 0, no_volume, 'S', 0xC3};
                         p.at(0, 2) = z(0x80);
                         p.at(1, 2) = {c5, 1, no_volume, 'S', 0xD3};
                         return s;
                     },
                     0});
    // A tone portamento does not bring the new instrument's filter, nor take the old one away,
    // with or without compatible Gxx (which keeps the note when the sample changes too).
    for (const bool compatible : {false, true}) {
        const int sample = compatible ? 2 : 1;
        cases.push_back({compatible ? "portamento to a filtering instrument, compatible Gxx"
                                    : "portamento to a filtering instrument",
                         [dark, compatible, sample] {
                             Song s = dark(sample);
                             if (compatible) s.flags |= 0x20;
                             auto& p = s.patterns[0];
                             p.at(0, 0) = {c5, 1};
                             p.at(2, 0) = {c5, 3, no_volume, 'G', 0x10};
                             p.at(0, 1) = {c5, 1};
                             return s;
                         },
                         0});
        cases.push_back({compatible ? "portamento from a filtering instrument, compatible Gxx"
                                    : "portamento from a filtering instrument",
                         [dark, compatible, sample] {
                             Song s = dark(sample);
                             if (compatible) s.flags |= 0x20;
                             auto& p = s.patterns[0];
                             p.at(0, 0) = {c5, 3};
                             p.at(2, 0) = {c5, 1, no_volume, 'G', 0x10};
                             p.at(0, 1) = {c5, 3};
                             return s;
                         },
                         0});
    }
    return cases;
}

TEST(ItMacro, FilterThroughNoteDelaysAndPortamento) {
    for (const MacroCase& c : timing_cases()) {
        const auto pcm = render(c.song());
        ASSERT_EQ(pcm.size(), size_t{rows} * row_frames * 2) << c.name;
        EXPECT_LT(mismatch(pcm, c.from), 0.01) << c.name;
    }
}

// Every repeat of a row SEx delays runs its Zxx again: here a u under a falling volume envelope
// moves the cut-off at each, as four rows of Z00 do.
TEST(ItMacro, RepeatedRowRunsItsMacroAgain) {
    const auto song = [](int macro_rows, bool delayed) {
        Song s = pair(-1);
        s.channel_pan[1] = 32;
        s.instruments[0].volume.flags = 0x01;
        s.instruments[0].volume.nodes = {{64, 0}, {0, 60}};
        s.midi_config[10] = "F0F000u";  // SF1
        auto& p = s.patterns[0];
        p.at(0, 0) = {c5, 1, no_volume, 'S', 0xF1};
        for (int r = 1; r <= macro_rows; ++r) p.at(r, 0) = z(0x00);
        if (delayed) p.at(1, 1) = {no_note, 0, no_volume, 'S', 0xE3};
        if (delayed) p.rows = 5;
        p.cells.resize(static_cast<size_t>(p.rows) * static_cast<size_t>(p.channels));
        return render(s);
    };
    const auto rule = song(1, true);
    const auto plain = song(4, false);
    const auto once = song(1, false);
    std::vector<int16_t> sides(rule.size());
    for (size_t i = 0; i + 1 < rule.size(); i += 2) {
        sides[i] = rule[i];
        sides[i + 1] = plain[i];
    }
    ASSERT_EQ(plain.size(), rule.size());
    EXPECT_LT(mismatch(sides, 0), 0.01);
    for (size_t i = 0; i + 1 < rule.size(); i += 2) sides[i + 1] = once[i];
    EXPECT_GT(mismatch(sides, 2), 0.05);
}

// The fault the table would miss if the filter did nothing on both sides: one step of cut-off
// apart, the sides disagree by far more than the table allows.
TEST(ItMacro, OneStepOfCutoffIsSeen) {
    Song s = pair(0x41);
    s.patterns[0].at(0, 0) = z(0x40, c5);
    s.patterns[0].at(0, 1) = {c5, 2};
    EXPECT_GT(mismatch(render(s), 1), 0.02);
}

}  // namespace
