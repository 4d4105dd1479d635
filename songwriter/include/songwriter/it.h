// Writes Impulse Tracker IT files from an in-memory description of a song, with the sample
// compression of IT 2.14 and 2.15.
//
//   #include "songwriter/it.h"      (target `songwriter`)
//
//   itwriter::Song song;                         // sample mode, stereo, linear slides
//   song.orders = {0};
//   auto& p = song.add_pattern();
//   p.at(0, 0) = {itwriter::note("C-5"), 1, 64, 'H', 0x44};  // C-5, sample 1, v64, H44
//   song.samples.push_back(itwriter::Sample::square("lead", 32));
//   std::vector<uint8_t> bytes = itwriter::write_it(song);
//
// Cells hold IT's own bytes: notes 0..119 (C-0..B-9), 254 note cut, 255 note off, 120..253 note
// fade; the volume column's raw byte (0..212); effects as letters 'A'..'Z'.
#ifndef YOLKA_TOOLS_SONGWRITER_IT_H
#define YOLKA_TOOLS_SONGWRITER_IT_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace itwriter {

inline constexpr int16_t no_note = -1;
inline constexpr int16_t no_volume = -1;
inline constexpr int16_t note_cut = 254;
inline constexpr int16_t note_off = 255;
inline constexpr int16_t note_fade = 246;

struct Cell {
    int16_t note = no_note;      // 0..119, 254 cut, 255 off, 120..253 fade
    uint8_t instrument = 0;      // 0 none
    int16_t volume = no_volume;  // the volume column's byte, 0..212
    char effect = 0;             // 'A'..'Z', 0 none
    uint8_t param = 0;
};

// IT's number of a note written "C-5" / "F#3" (octaves 0..9); -1 for anything else.
int16_t note(const std::string& name);

struct EnvelopeNode {
    int8_t value;  // volume 0..64; panning and pitch -32..32
    uint16_t tick;
};

struct Envelope {
    uint8_t flags = 0;  // 0x01 on, 0x02 loop, 0x04 sustain loop, 0x08 carry, 0x80 filter
    std::vector<EnvelopeNode> nodes;
    uint8_t loop_start = 0, loop_end = 0, sustain_start = 0, sustain_end = 0;
};

enum class Compression { none, it214, it215 };

struct Sample {
    std::string name;
    std::vector<int16_t> data;  // frames (both halves one after the other when stereo)
    bool sixteen_bit = false;   // 8-bit samples keep data values in -128..127
    bool stereo = false;
    bool unsigned_data = false;  // stored unsigned (IT before 2.02)
    Compression compression = Compression::none;
    uint8_t global_volume = 64;
    uint8_t volume = 64;
    uint8_t default_pan = 32;  // 0x80 set: used
    uint32_t c5speed = 8363;
    bool loop = false, ping_pong = false;
    uint32_t loop_start = 0, loop_end = 0;
    bool sustain = false, sustain_ping_pong = false;
    uint32_t sustain_start = 0, sustain_end = 0;
    uint8_t vibrato_speed = 0, vibrato_depth = 0, vibrato_rate = 0, vibrato_type = 0;

    std::optional<uint32_t> length_field;       // raw stored length
    std::optional<uint32_t> data_offset_field;  // raw stored data offset

    // Frames() long: a square wave of `period` frames per cycle, looped over all of it.
    static Sample square(std::string name, uint32_t period, uint32_t cycles = 16,
                         int16_t amplitude = 64);
    uint32_t frames() const {
        return static_cast<uint32_t>(stereo ? data.size() / 2 : data.size());
    }
};

struct Instrument {
    std::string name;
    uint8_t nna = 0, dct = 0, dca = 0;
    uint16_t fadeout = 0;
    int8_t pitch_pan_separation = 0;
    uint8_t pitch_pan_center = 60;
    uint8_t global_volume = 128;
    uint8_t default_pan = 0x80 | 32;  // bit 7 set: not used
    uint8_t random_volume = 0, random_pan = 0;
    uint8_t filter_cutoff = 0, filter_resonance = 0;     // bit 7: used
    std::array<std::array<uint8_t, 2>, 120> keyboard{};  // (note, sample) per note
    Envelope volume, panning, pitch;

    // Every note plays itself on `sample`.
    static Instrument of_sample(std::string name, uint8_t sample);
};

struct Pattern {
    int rows = 64;
    int channels = 4;
    std::vector<Cell> cells;  // rows x channels

    Cell& at(int row, int channel) {
        return cells.at(static_cast<size_t>(row) * static_cast<size_t>(channels) +
                        static_cast<size_t>(channel));
    }
};

struct Song {
    std::string title;
    uint16_t cwt = 0x0214, cmwt = 0x0214;
    uint16_t flags = 0x01 | 0x08;  // stereo, linear slides; 0x04 instruments
    uint8_t global_volume = 128, mix_volume = 48, speed = 6, tempo = 125, separation = 128;
    std::array<uint8_t, 64> channel_pan{};     // filled with 32
    std::array<uint8_t, 64> channel_volume{};  // filled with 64
    std::vector<uint8_t> orders;               // 255 is added at the end
    std::vector<Pattern> patterns;
    std::vector<Sample> samples;
    std::vector<Instrument> instruments;  // written in the old layout when cmwt < 0x200
    int channels = 4;                     // of new patterns
    // The MIDI configuration the file carries, when not empty: 9 global, 16 SFx and 128 Zxx
    // macro strings (missing ones empty), 32 bytes each with no room kept for a NUL.
    std::vector<std::string> midi_config;

    Song();
    Pattern& add_pattern(int rows = 64);
};

std::vector<uint8_t> write_it(const Song& song);

// One sample's data compressed as IT 2.14 does it, or 2.15 (deltas of deltas): blocks of 0x8000
// bytes of output each, a 16-bit byte count before each block's bit stream.
std::vector<uint8_t> compress(const std::vector<int16_t>& frames, bool sixteen_bit, bool it215);

}  // namespace itwriter

#endif
