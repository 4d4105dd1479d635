// Writes ProTracker MOD files (and the 15-sample Soundtracker and multi-channel forms) from an
// in-memory description of a song.
//
//   #include "songwriter/mod.h"      (target `songwriter`)
//
//   modwriter::Song song;                       // 4 channels, tag "M.K."
//   song.orders = {0};
//   auto& p = song.add_pattern();
//   p.at(0, 0) = {modwriter::period("C-2"), 1, 0xC, 0x20};   // C-2, sample 1, C20
//   song.samples.push_back(modwriter::Sample::square("lead", 32));
//   std::vector<uint8_t> bytes = modwriter::write_mod(song);
//
// Cells hold the raw 12-bit period as the file does (0 = no note). Lengths and loops are in bytes
// (even; the file stores words). Stored fields can be forced to raw values for damaged files.
#ifndef YOLKA_TOOLS_SONGWRITER_MOD_H
#define YOLKA_TOOLS_SONGWRITER_MOD_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modwriter {

struct Cell {
    uint16_t period = 0;  // 0 none
    uint8_t sample = 0;   // 0 none, 1..31
    uint8_t effect = 0;   // 0..15
    uint8_t param = 0;
};

// ProTracker's period (finetune 0) of a note written "C-1".."B-3" ("C#2", "A-3"); octaves 0 and 4
// and 5 extend the table by octaves. 0 for anything else.
uint16_t period(const std::string& note);

struct Sample {
    std::string name;
    std::vector<int8_t> data;  // an even number of bytes
    int8_t finetune = 0;       // -8..7
    uint8_t volume = 64;
    uint32_t loop_start = 0;   // bytes
    uint32_t loop_length = 0;  // bytes; 0 or 2 is no loop

    // Raw overrides of the stored words and bytes.
    std::optional<uint16_t> length_words;
    std::optional<uint16_t> loop_start_words;
    std::optional<uint16_t> loop_length_words;
    std::optional<uint8_t> finetune_byte;
    std::optional<uint8_t> volume_byte;

    // A square wave of `period_bytes` bytes per cycle, `cycles` times, looped over all of it.
    static Sample square(std::string name, uint32_t period_bytes, uint32_t cycles = 16,
                         int8_t amplitude = 64);
};

struct Pattern {
    int channels = 4;
    std::vector<Cell> cells;  // 64 x channels

    Cell& at(int row, int channel) {
        return cells.at(static_cast<size_t>(row) * static_cast<size_t>(channels) +
                        static_cast<size_t>(channel));
    }
};

struct Song {
    std::string title;
    std::string tag = "M.K.";  // the 4 bytes at 1080; ignored for the 15-sample form
    int channels = 4;          // tracks per stored pattern row
    bool fifteen_samples = false;
    std::vector<uint8_t> orders;  // the first 128 are written
    uint8_t restart = 0x7F;
    std::vector<Pattern> patterns;
    std::vector<Sample> samples;  // the first 31 (15) are written

    std::optional<uint8_t> song_length;  // raw song length (normally orders.size())
    // Order entries past the song's, written as given (the 128-entry table's tail).
    std::vector<uint8_t> order_tail;
    // Pattern data written as given instead of `patterns` (for truncated or odd files).
    std::optional<std::vector<uint8_t>> raw_patterns;

    Pattern& add_pattern();
};

std::vector<uint8_t> write_mod(const Song& song);

}  // namespace modwriter

#endif
