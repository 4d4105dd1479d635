// Writes FastTracker 2 XM files from an in-memory description of a song.
//
//   #include "songwriter/xm.h"      (target `songwriter`)
//
//   xmwriter::Song song;
//   song.channel_count = 2;
//   song.orders = {0};
//   auto& p = song.add_pattern(64);
//   p.at(0, 0) = {49, 1, 0, 0, 0};               // C-4, instrument 1
//   auto& ins = song.add_instrument("lead");
//   ins.samples.push_back(xmwriter::Sample::from_frames16(sound));
//   std::vector<uint8_t> bytes = xmwriter::write_xm(song);
//
// The description mirrors the player's records (cells and envelope points are the player's own
// NoteCell and EnvelopePoint) plus what the file holds and the records drop: names, the sample's
// stored width, the file's fadeout value. Lengths and loops are in frames; the writer turns them
// into bytes. Every stored field can also be forced to a raw value, so that odd or hostile files
// can be made on purpose; `Layout` tells where each structure landed for patching afterwards.
// Stored header sizes are laid out literally (padded or cut to that size), so set huge ones by
// patching the written bytes with put_u32 rather than through the description.
#ifndef YOLKA_TOOLS_XMWRITER_H
#define YOLKA_TOOLS_XMWRITER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/player.h"

namespace xmwriter {

using Cell = NoteCell;

// The file's key-off note. A cell note of 255 (the player's key off) is written as this too.
inline constexpr uint8_t key_off = 97;

enum class Loop : uint8_t { none = 0, forward = 1, ping_pong = 2 };

enum class Packing {
    tracker,     // as FastTracker 2: a full 5-byte cell when all five fields are set, else flags
    full,        // every cell as 5 plain bytes (note byte first, no flag byte)
    flags_only,  // every cell with a flag byte, even when all five fields are set
};

struct Pattern {
    uint16_t rows = 64;
    uint16_t channels = 0;    // cells per row in `cells`; set by Song::add_pattern
    std::vector<Cell> cells;  // rows x channels; missing cells are written empty
    Packing packing = Packing::tracker;
    bool omit_data = false;                        // write a packed size of 0 and no cell bytes
    std::optional<uint32_t> header_length;         // raw header length field (normally 9)
    std::optional<uint16_t> packed_size;           // raw packed-size field
    std::optional<std::vector<uint8_t>> raw_data;  // cell bytes written as given

    Cell& at(int row, int channel) {
        return cells.at(static_cast<size_t>(row) * channels + channel);
    }
};

struct Sample {
    std::string name;
    uint8_t bits = 8;  // 8 or 16: the stored width
    // The sound in the stored width: -128..127 for 8-bit samples (written as bytes).
    std::vector<int16_t> frames;
    Loop loop = Loop::none;
    uint32_t loop_start = 0;   // frames
    uint32_t loop_length = 0;  // frames
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t pan = 128;
    int8_t relative_note = 0;

    // Raw overrides of the stored fields (bytes, as in the file).
    std::optional<uint8_t> type;
    std::optional<uint32_t> length_bytes;
    std::optional<uint32_t> loop_start_bytes;
    std::optional<uint32_t> loop_length_bytes;
    std::optional<std::vector<uint8_t>> raw_data;  // data bytes written as given, not delta-coded

    static Sample from_frames8(std::vector<int16_t> values);
    static Sample from_frames16(std::vector<int16_t> values);
    Sample& with_loop(Loop type, uint32_t start, uint32_t length);
};

struct Envelope {
    std::vector<EnvelopePoint> points;  // the first 12 are written
    uint8_t sustain = 0;
    uint8_t loop_start = 0;
    uint8_t loop_end = 0;
    uint8_t flags = 0;                   // bit 0 on, bit 1 sustain, bit 2 loop
    std::optional<uint8_t> point_count;  // raw point count (normally points.size())
};

struct Instrument {
    std::string name;
    uint8_t type = 0;
    std::vector<Sample> samples;
    std::array<uint8_t, 96> sample_map{};
    Envelope volume_envelope;
    Envelope panning_envelope;
    uint8_t vibrato_type = 0;
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
    uint16_t fadeout = 0;  // the file's value; the player doubles it

    // Raw overrides. The header size defaults to 263 with samples and 29 without.
    std::optional<uint32_t> header_size;
    std::optional<uint16_t> sample_count;
    uint32_t sample_header_size = 40;
};

struct Song {
    std::string name;
    std::string tracker_name = "FastTracker v2.00";
    uint16_t version = 0x0104;
    uint32_t header_size = 276;
    uint16_t channel_count = 4;
    uint16_t flags = 1;  // bit 0: linear frequency table
    uint16_t speed = 6;
    uint16_t bpm = 125;
    uint16_t restart_position = 0;
    std::vector<uint8_t> orders;  // the first 256 are written
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;

    // Raw overrides of the header counts (normally taken from the vectors).
    std::optional<uint16_t> song_length;
    std::optional<uint16_t> pattern_count;
    std::optional<uint16_t> instrument_count;

    // A pattern of `rows` empty rows sized for the current channel count.
    Pattern& add_pattern(uint16_t rows = 64);
    // An instrument whose sample map sends every note to sample 0.
    Instrument& add_instrument(std::string instrument_name = {});
};

// Where each structure starts in the written file (byte offsets).
struct Layout {
    size_t patterns_start = 0;  // 60 + header size
    std::vector<size_t> pattern_headers;
    std::vector<size_t> pattern_data;
    std::vector<size_t> instrument_headers;
    std::vector<std::vector<size_t>> sample_headers;  // per instrument
    std::vector<std::vector<size_t>> sample_data;     // per instrument
    size_t end = 0;
};

std::vector<uint8_t> write_xm(const Song& song, Layout* layout = nullptr);
bool write_xm_file(const Song& song, const std::string& path);

// Patches a little-endian value into written bytes (for deliberately damaged files).
void put_u8(std::vector<uint8_t>& bytes, size_t offset, uint8_t value);
void put_u16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

}  // namespace xmwriter

#endif
