// Writes ScreamTracker 3 S3M files from an in-memory description of a song.
//
//   s3mwriter::Song song;
//   song.orders = {0};
//   auto& p = song.add_pattern();
//   p.at(0, 0) = {s3mwriter::note(4, 0), 1, 32, s3mwriter::command('D'), 0x04};  // C-4 01 32 D04
//   song.instruments.push_back(s3mwriter::Instrument::pcm8(sound));
//   std::vector<uint8_t> bytes = s3mwriter::write_s3m(song);
//
// The description mirrors the file: channel settings, orders (254 skip, 255 end), 64-row
// patterns whose cells name the file's channel (0..31), instruments with their C2SPD. Every
// stored field can be forced to a raw value, so that odd or hostile files can be made on purpose;
// `Layout` tells where each structure landed for patching afterwards.
#ifndef YOLKA_TOOLS_SONGWRITER_S3M_H
#define YOLKA_TOOLS_SONGWRITER_S3M_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace s3mwriter {

inline constexpr uint8_t no_note = 255;
inline constexpr uint8_t note_cut = 254;
inline constexpr uint8_t no_volume = 255;

// The file's note byte: octave in the high nibble, semitone (0 = C) in the low one.
constexpr uint8_t note(int octave, int semitone) {
    return static_cast<uint8_t>(octave << 4 | semitone);
}
// The file's command number for a letter: 'A' is 1.
constexpr uint8_t command(char letter) {
    return static_cast<uint8_t>(letter - 'A' + 1);
}

struct Cell {
    uint8_t note = no_note;
    uint8_t instrument = 0;
    uint8_t volume = no_volume;  // 0..64, or no_volume for none
    uint8_t command = 0;         // 0 none, 1 = A .. 26 = Z
    uint8_t info = 0;
};

inline constexpr int rows_per_pattern = 64;
inline constexpr int channel_slots = 32;

struct Pattern {
    std::array<Cell, rows_per_pattern * channel_slots> cells{};
    bool omit = false;                             // parapointer 0: no pattern stored
    std::optional<std::vector<uint8_t>> raw_data;  // packed bytes written as given (no length)
    std::optional<uint16_t> packed_length;         // raw length word

    Cell& at(int row, int channel) {
        return cells.at(static_cast<size_t>(row) * channel_slots + channel);
    }
};

enum class InstrumentType : uint8_t { empty = 0, pcm = 1, adlib_melody = 2 };

struct Instrument {
    InstrumentType type = InstrumentType::pcm;
    std::string filename;
    std::string name;
    uint8_t bits = 8;  // 8 or 16
    bool stereo = false;
    // The sound in the stored width, signed (-128..127 for 8 bits); the writer stores it as the
    // song's Ffi says. A stereo sample holds the left frames then as many right frames.
    std::vector<int16_t> frames;
    bool loop = false;
    uint32_t loop_start = 0;  // frames
    uint32_t loop_end = 0;    // frames, exclusive
    uint8_t volume = 64;
    uint32_t c2spd = 8363;
    uint8_t pack = 0;
    // AdLib instruments: the 12 operator bytes stored at 0x10.
    std::array<uint8_t, 12> adlib{};

    // Raw overrides.
    std::optional<uint32_t> length;                // stored length in frames
    std::optional<uint32_t> data_para;             // data parapointer (24 bits)
    std::optional<uint8_t> flags;                  // stored flag byte
    std::optional<std::vector<uint8_t>> raw_data;  // data bytes written as given

    static Instrument pcm8(std::vector<int16_t> values);
    static Instrument pcm16(std::vector<int16_t> values);
    Instrument& with_loop(uint32_t start, uint32_t end);
};

struct Song {
    std::string title;
    uint16_t flags = 0;
    uint16_t cwt = 0x1320;  // ScreamTracker 3.20
    uint16_t ffi = 2;       // 1 signed, 2 unsigned samples
    uint8_t global_volume = 64;
    uint8_t speed = 6;
    uint8_t tempo = 125;
    uint8_t master_volume = 0xB0;  // bit 7: stereo
    uint8_t ultra_click = 0;
    // Channel settings: 0..7 left, 8..15 right, 16..31 AdLib, bit 7 disabled, 255 unused. The
    // default gives channels 0..3 as L1 R1 L2 R2.
    std::array<uint8_t, channel_slots> channels = default_channels();
    // A default-pan table (written with the 0xFC marker) when set: bit 5 on means the low nibble
    // is the pan.
    std::optional<std::array<uint8_t, channel_slots>> pans;
    std::vector<uint8_t> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;

    // Raw overrides of the header counts (normally taken from the vectors).
    std::optional<uint16_t> order_count;
    std::optional<uint16_t> instrument_count;
    std::optional<uint16_t> pattern_count;

    Pattern& add_pattern();
    // Channels 0..n-1 enabled as L1 R1 L2 R2 ..., the rest unused.
    void use_channels(int count);
    static std::array<uint8_t, channel_slots> default_channels();
};

// Where each structure starts in the written file (byte offsets).
struct Layout {
    size_t orders = 0;
    size_t instrument_pointers = 0;
    size_t pattern_pointers = 0;
    std::vector<size_t> instruments;
    std::vector<size_t> patterns;
    std::vector<size_t> sample_data;
    size_t end = 0;
};

std::vector<uint8_t> write_s3m(const Song& song, Layout* layout = nullptr);
bool write_s3m_file(const Song& song, const std::string& path);

}  // namespace s3mwriter

#endif
