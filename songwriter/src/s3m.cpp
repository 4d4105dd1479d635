/*
 * Writes a Scream Tracker 3 module through ByteOut, which appends to the same vector that
 * write_s3m later patches. Header, orders and empty pointer tables come first; instrument headers,
 * patterns and sample data follow, each aligned to 16 bytes because pointers count in such
 * paragraphs. Every pointer is filled in once its target has a position, and those positions are
 * also recorded in a Layout. Optional raw fields replace just the stored value, so they can
 * disagree with the data actually written.
 */
#include "songwriter/s3m.h"

#include <algorithm>
#include <cstdio>

#include "byte_out.h"

namespace s3mwriter {
namespace {

using Out = songwriter::ByteOut;

// Each used cell is a byte with the channel in the low bits and three flags for what follows; a 0
// closes the row. Channel 2 with only a volume of 48 becomes 0x42 0x30.
std::vector<uint8_t> pack_pattern(const Pattern& pattern) {
    if (pattern.raw_data) return *pattern.raw_data;
    std::vector<uint8_t> bytes;
    for (int r = 0; r < rows_per_pattern; ++r) {
        for (int c = 0; c < channel_slots; ++c) {
            const Cell& cell = pattern.cells[static_cast<size_t>(r) * channel_slots + c];
            uint8_t what = static_cast<uint8_t>(c);
            // Note and instrument share one flag, so either one brings both bytes, with the absent
            // one written as its empty value.
            if (cell.note != no_note || cell.instrument != 0) what |= 0x20;
            if (cell.volume != no_volume) what |= 0x40;
            if (cell.command != 0 || cell.info != 0) what |= 0x80;
            // Needed for more than size: an empty cell on channel 0 would be a 0 byte and end the
            // row early.
            if ((what & 0xE0) == 0) continue;
            bytes.push_back(what);
            if (what & 0x20) {
                bytes.push_back(cell.note);
                bytes.push_back(cell.instrument);
            }
            if (what & 0x40) bytes.push_back(cell.volume);
            if (what & 0x80) {
                bytes.push_back(cell.command);
                bytes.push_back(cell.info);
            }
        }
        bytes.push_back(0);
    }
    return bytes;
}

// The sample format is a setting of the whole song: ffi 2 means unsigned, where flipping the top
// bit maps -128 to 0 and 0 to 128. Other values leave the data signed.
std::vector<uint8_t> sample_bytes(const Instrument& ins, uint16_t ffi) {
    if (ins.raw_data) return *ins.raw_data;
    std::vector<uint8_t> bytes;
    const bool unsigned_data = ffi == 2;
    for (int16_t v : ins.frames) {
        if (ins.bits == 16) {
            const uint16_t u = static_cast<uint16_t>(v) ^ (unsigned_data ? 0x8000 : 0);
            bytes.push_back(static_cast<uint8_t>(u));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        } else {
            bytes.push_back(
                static_cast<uint8_t>(static_cast<uint8_t>(v) ^ (unsigned_data ? 0x80 : 0)));
        }
    }
    return bytes;
}

// The length counts frames per channel, while frames holds both channels of a stereo sound; 8000
// stereo values are stored as 4000.
uint32_t stored_length(const Instrument& ins) {
    if (ins.length) return *ins.length;
    const auto frames = static_cast<uint32_t>(ins.frames.size());
    return ins.stereo ? frames / 2 : frames;
}

// Writes 80 bytes: type and file name, a part that depends on the type, padding to 0x30, then the
// name and a four-letter tag. write_s3m patches the data pointer at 0x0D, so nothing before it may
// change size.
void write_instrument_header(Out& out, const Instrument& ins) {
    const size_t start = out.size();
    out.u8(static_cast<uint8_t>(ins.type));
    out.text(ins.filename, 12);
    if (ins.type == InstrumentType::pcm || ins.type == InstrumentType::empty) {
        out.u8(0);  // data parapointer, patched once the data has a place
        out.u16(0);
        out.u32(stored_length(ins));
        out.u32(ins.loop_start);
        // Without a loop the end is stored as 0, but loop_start is still written as given.
        out.u32(ins.loop ? ins.loop_end : 0);
        out.u8(ins.volume);
        out.u8(0);
        out.u8(ins.pack);
        const uint8_t flags = static_cast<uint8_t>((ins.loop ? 1 : 0) | (ins.stereo ? 2 : 0) |
                                                   (ins.bits == 16 ? 4 : 0));
        out.u8(ins.flags.value_or(flags));
        out.u32(ins.c2spd);
    } else {
        // Same three bytes as the pointer in the sampled form; here they stay zero, since
        // write_s3m patches pcm instruments only.
        out.u8(0);
        out.u16(0);
        for (uint8_t b : ins.adlib) out.u8(b);
        out.u8(ins.volume);
        out.u8(0);
        out.u16(0);
        out.u32(ins.c2spd);
    }
    while (out.size() < start + 0x30) out.u8(0);
    out.text(ins.name, 28);
    const char* tag =
        ins.type == InstrumentType::pcm || ins.type == InstrumentType::empty ? "SCRS" : "SCRI";
    for (int i = 0; i < 4; ++i) out.u8(static_cast<uint8_t>(tag[i]));
}

}  // namespace

// bits decides how sample_bytes stores the values: here just the low byte of each is written, so
// they should lie in -128..127.
Instrument Instrument::pcm8(std::vector<int16_t> values) {
    Instrument ins;
    ins.bits = 8;
    ins.frames = std::move(values);
    return ins;
}

Instrument Instrument::pcm16(std::vector<int16_t> values) {
    Instrument ins;
    ins.bits = 16;
    ins.frames = std::move(values);
    return ins;
}

Instrument& Instrument::with_loop(uint32_t start, uint32_t end) {
    loop = true;
    loop_start = start;
    loop_end = end;
    return *this;
}

Pattern& Song::add_pattern() {
    return patterns.emplace_back();
}

// Alternates left (0..7) and right (8..15) channels and marks the rest unused with 255. A count of
// 6 gives 0, 8, 1, 9, 2, 10; from the 17th channel on the numbers repeat.
void Song::use_channels(int count) {
    channels.fill(255);
    for (int c = 0; c < count && c < channel_slots; ++c) {
        channels[static_cast<size_t>(c)] = static_cast<uint8_t>((c % 2 == 0 ? 0 : 8) + c / 2 % 8);
    }
}

// The same settings as use_channels(4).
std::array<uint8_t, channel_slots> Song::default_channels() {
    std::array<uint8_t, channel_slots> settings{};
    settings.fill(255);
    settings[0] = 0;
    settings[1] = 8;
    settings[2] = 1;
    settings[3] = 9;
    return settings;
}

// Works in one pass with patching, so the order matters: instrument headers must be placed before
// sample data, whose loop looks up their positions. A layout passed in is cleared first and can be
// reused between songs.
std::vector<uint8_t> write_s3m(const Song& song, Layout* layout) {
    Layout local;
    Layout& where = layout != nullptr ? *layout : local;
    where = Layout{};
    std::vector<uint8_t> bytes;
    Out out(bytes);

    const auto orders = static_cast<uint16_t>(song.orders.size());
    const auto instruments = static_cast<uint16_t>(song.instruments.size());
    const auto patterns = static_cast<uint16_t>(song.patterns.size());
    out.text(song.title, 28);
    out.u8(0x1A);
    out.u8(16);
    out.u16(0);
    // A forced count changes this field alone; the tables below keep the real number of entries.
    out.u16(song.order_count.value_or(orders));
    out.u16(song.instrument_count.value_or(instruments));
    out.u16(song.pattern_count.value_or(patterns));
    out.u16(song.flags);
    out.u16(song.cwt);
    out.u16(song.ffi);
    for (char c : {'S', 'C', 'R', 'M'}) out.u8(static_cast<uint8_t>(c));
    out.u8(song.global_volume);
    out.u8(song.speed);
    out.u8(song.tempo);
    out.u8(song.master_volume);
    out.u8(song.ultra_click);
    // 252 announces the pan table, which is written after the pattern pointers.
    out.u8(song.pans ? 252 : 0);
    while (out.size() < 0x40) out.u8(0);
    for (uint8_t c : song.channels) out.u8(c);

    where.orders = out.size();
    for (uint8_t o : song.orders) out.u8(o);
    where.instrument_pointers = out.size();
    for (uint16_t i = 0; i < instruments; ++i) out.u16(0);
    where.pattern_pointers = out.size();
    for (uint16_t i = 0; i < patterns; ++i) out.u16(0);
    if (song.pans) {
        for (uint8_t p : *song.pans) out.u8(p);
    }

    for (uint16_t i = 0; i < instruments; ++i) {
        // Alignment comes before the position is taken, so dividing by 16 loses nothing: a header
        // at 0x120 is stored as 0x12.
        const size_t at = out.align();
        where.instruments.push_back(at);
        out.put_u16(where.instrument_pointers + 2u * i, static_cast<uint16_t>(at / 16));
        write_instrument_header(out, song.instruments[i]);
    }
    for (uint16_t i = 0; i < patterns; ++i) {
        const Pattern& pattern = song.patterns[i];
        // An omitted pattern keeps a zero pointer, which readers take as an empty pattern. The 0
        // in the layout keeps its indexes in step with the song's.
        if (pattern.omit) {
            where.patterns.push_back(0);
            continue;
        }
        const size_t at = out.align();
        where.patterns.push_back(at);
        out.put_u16(where.pattern_pointers + 2u * i, static_cast<uint16_t>(at / 16));
        const std::vector<uint8_t> packed = pack_pattern(pattern);
        // The length includes its own two bytes, so 100 packed bytes are stored as 102.
        out.u16(pattern.packed_length.value_or(static_cast<uint16_t>(packed.size() + 2)));
        out.bytes(packed);
    }
    for (uint16_t i = 0; i < instruments; ++i) {
        const Instrument& ins = song.instruments[i];
        // The empty type shares the sampled header but gets no data, and its pointer stays 0.
        if (ins.type != InstrumentType::pcm) {
            where.sample_data.push_back(0);
            continue;
        }
        const size_t at = out.align();
        where.sample_data.push_back(at);
        const uint32_t para = ins.data_para.value_or(static_cast<uint32_t>(at / 16));
        const size_t header = where.instruments[i];
        // The data pointer has 24 bits in an unusual order, the high byte first and then the low
        // word: paragraph 0x12345 is stored as 01 45 23.
        bytes.at(header + 0x0D) = static_cast<uint8_t>(para >> 16);
        out.put_u16(header + 0x0E, static_cast<uint16_t>(para));
        out.bytes(sample_bytes(ins, song.ffi));
    }
    where.end = out.size();
    return bytes;
}

bool write_s3m_file(const Song& song, const std::string& path) {
    const std::vector<uint8_t> bytes = write_s3m(song);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write, and an
    // error while flushing also gives false. A failed write can leave a partial file behind.
    return std::fclose(f) == 0 && ok;
}

}  // namespace s3mwriter
