/*
 * Serialises an in-memory Song into the bytes of an XM module, front to back: the song header with
 * its order table, then each pattern, then each instrument with its samples. Counts, lengths and
 * sizes are worked out from the data unless an optional field overrides them, so a header can be
 * made to disagree with the bytes after it. An optional Layout collects offsets along the way, and
 * the put_ functions can use such offsets to overwrite bytes in the finished buffer.
 */
#include "songwriter/xm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "byte_out.h"

namespace xmwriter {
namespace {

using Out = songwriter::ByteOut;

// Writes one cell in five raw bytes, or as a mask byte with bit 0x80 set followed by the nonzero
// fields. Note 49 with instrument 1 and nothing else gives mask 0x03, so the bytes are 0x83, 49,
// 1; an empty cell is the single byte 0x80.
void write_cell(Out& out, Cell cell, Packing packing) {
    if (cell.note == 255) cell.note = key_off;
    const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    uint8_t mask = 0;
    for (int i = 0; i < 5; ++i)
        if (fields[i] != 0) mask |= static_cast<uint8_t>(1u << i);
    // A full mask would cost six bytes where the raw form takes five. Tracker packing takes the
    // raw form only while the note's high bit is clear, since a reader would otherwise take the
    // note for a mask byte.
    const bool plain = packing == Packing::full ||
                       (packing == Packing::tracker && mask == 0x1F && (cell.note & 0x80) == 0);
    if (plain) {
        for (uint8_t f : fields) out.u8(f);
        return;
    }
    out.u8(static_cast<uint8_t>(0x80 | mask));
    for (int i = 0; i < 5; ++i)
        if (mask & (1u << i)) out.u8(fields[i]);
}

// The song's channel count sets how many cells a row gets, while the pattern's own count is the
// stride into its cells. With 4 channels in a 6-channel song, row 2 column 1 reads cell 9, and
// columns 4 and 5 are written empty. Channels beyond the song's count are dropped.
std::vector<uint8_t> pack_cells(const Song& song, const Pattern& pattern) {
    std::vector<uint8_t> bytes;
    Out out(bytes);
    for (int r = 0; r < pattern.rows; ++r) {
        for (int c = 0; c < song.channel_count; ++c) {
            Cell cell{};
            const size_t index = static_cast<size_t>(r) * pattern.channels + c;
            if (c < pattern.channels && index < pattern.cells.size()) cell = pattern.cells[index];
            write_cell(out, cell, pattern.packing);
        }
    }
    return bytes;
}

// Stores each frame as its difference from the one before, starting from 0. Unsigned arithmetic
// makes the difference wrap: 8-bit frames 100, -100 become 100, 56, and adding them up modulo 256
// restores the values. raw_data is returned as it is, without delta coding.
std::vector<uint8_t> sample_bytes(const Sample& s) {
    if (s.raw_data) return *s.raw_data;
    std::vector<uint8_t> bytes;
    if (s.bits == 16) {
        uint16_t previous = 0;
        for (int16_t v : s.frames) {
            const uint16_t delta = static_cast<uint16_t>(static_cast<uint16_t>(v) - previous);
            previous = static_cast<uint16_t>(v);
            bytes.push_back(static_cast<uint8_t>(delta));
            bytes.push_back(static_cast<uint8_t>(delta >> 8));
        }
    } else {
        uint8_t previous = 0;
        for (int16_t v : s.frames) {
            // Only the low byte is kept, so 8-bit frames need to lie within -128..127.
            const uint8_t value = static_cast<uint8_t>(v);
            bytes.push_back(static_cast<uint8_t>(value - previous));
            previous = value;
        }
    }
    return bytes;
}

uint8_t sample_type(const Sample& s) {
    if (s.type) return *s.type;
    return static_cast<uint8_t>(static_cast<uint8_t>(s.loop) | (s.bits == 16 ? 0x10 : 0));
}

void write_envelope_points(Out& out, const Envelope& envelope) {
    // The envelope has twelve fixed slots; unused ones are filled with default points so that the
    // fields after them keep their offsets.
    for (size_t i = 0; i < 12; ++i) {
        const EnvelopePoint p = i < envelope.points.size() ? envelope.points[i] : EnvelopePoint{};
        out.u16(p.tick);
        out.u16(p.value);
    }
}

uint8_t point_count(const Envelope& envelope) {
    if (envelope.point_count) return *envelope.point_count;
    return static_cast<uint8_t>(std::min<size_t>(envelope.points.size(), 255));
}

void write_instrument(Out& out, const Instrument& ins, Layout* layout) {
    const size_t start = out.size();
    const uint16_t count =
        ins.sample_count ? *ins.sample_count : static_cast<uint16_t>(ins.samples.size());
    // 29 is the sum of the fields written before the count test: 4 + 22 + 1 + 2. The size is
    // counted from start, so it includes its own four bytes.
    const uint32_t size = ins.header_size ? *ins.header_size : (count > 0 ? 263u : 29u);

    out.u32(size);
    out.text(ins.name, 22, '\0');
    out.u8(ins.type);
    out.u16(count);
    if (count > 0) {
        out.u32(ins.sample_header_size);
        for (uint8_t m : ins.sample_map) out.u8(m);
        write_envelope_points(out, ins.volume_envelope);
        write_envelope_points(out, ins.panning_envelope);
        out.u8(point_count(ins.volume_envelope));
        out.u8(point_count(ins.panning_envelope));
        out.u8(ins.volume_envelope.sustain);
        out.u8(ins.volume_envelope.loop_start);
        out.u8(ins.volume_envelope.loop_end);
        out.u8(ins.panning_envelope.sustain);
        out.u8(ins.panning_envelope.loop_start);
        out.u8(ins.panning_envelope.loop_end);
        out.u8(ins.volume_envelope.flags);
        out.u8(ins.panning_envelope.flags);
        out.u8(ins.vibrato_type);
        out.u8(ins.vibrato_sweep);
        out.u8(ins.vibrato_depth);
        out.u8(ins.vibrato_rate);
        out.u16(ins.fadeout);
    }
    out.fit(start, size);

    std::vector<size_t> headers;
    std::vector<size_t> data;
    // All sample headers come before any sample data, hence two passes in the same order. Both
    // follow the samples held, not count.
    for (const Sample& s : ins.samples) {
        headers.push_back(out.size());
        // Loop points are held in frames but written in bytes: start 100 and length 50 become 200
        // and 100 at 16 bits. The _bytes overrides are written unscaled.
        const uint32_t width = s.bits == 16 ? 2 : 1;
        out.u32(s.length_bytes ? *s.length_bytes : static_cast<uint32_t>(s.frames.size()) * width);
        out.u32(s.loop_start_bytes ? *s.loop_start_bytes : s.loop_start * width);
        out.u32(s.loop_length_bytes ? *s.loop_length_bytes : s.loop_length * width);
        out.u8(s.volume);
        out.u8(static_cast<uint8_t>(s.finetune));
        out.u8(sample_type(s));
        out.u8(s.pan);
        out.u8(static_cast<uint8_t>(s.relative_note));
        out.u8(0);
        out.text(s.name, 22, '\0');
    }
    for (const Sample& s : ins.samples) {
        data.push_back(out.size());
        out.bytes(sample_bytes(s));
    }
    // An instrument without samples still adds empty lists, which keeps the three vectors indexed
    // alike.
    if (layout) {
        layout->instrument_headers.push_back(start);
        layout->sample_headers.push_back(std::move(headers));
        layout->sample_data.push_back(std::move(data));
    }
}

}  // namespace

Sample Sample::from_frames8(std::vector<int16_t> values) {
    Sample s;
    s.bits = 8;
    s.frames = std::move(values);
    return s;
}

Sample Sample::from_frames16(std::vector<int16_t> values) {
    Sample s;
    s.bits = 16;
    s.frames = std::move(values);
    return s;
}

Sample& Sample::with_loop(Loop type, uint32_t start, uint32_t length) {
    loop = type;
    loop_start = start;
    loop_length = length;
    return *this;
}

// The width is taken from channel_count at the time of the call, so set that first.
Pattern& Song::add_pattern(uint16_t rows) {
    Pattern& p = patterns.emplace_back();
    p.rows = rows;
    p.channels = channel_count;
    p.cells.assign(static_cast<size_t>(rows) * channel_count, Cell{});
    return p;
}

Instrument& Song::add_instrument(std::string instrument_name) {
    Instrument& ins = instruments.emplace_back();
    ins.name = std::move(instrument_name);
    return ins;
}

std::vector<uint8_t> write_xm(const Song& song, Layout* layout) {
    std::vector<uint8_t> bytes;
    Out out(bytes);
    // Clearing first lets a caller reuse a Layout without old offsets piling up.
    if (layout) *layout = Layout{};

    out.text("Extended Module: ", 17, ' ');
    out.text(song.name, 20, '\0');
    out.u8(0x1A);
    out.text(song.tracker_name, 20, ' ');
    out.u16(song.version);
    out.u32(song.header_size);
    out.u16(song.song_length ? *song.song_length
                             : static_cast<uint16_t>(std::min<size_t>(song.orders.size(), 256)));
    out.u16(song.restart_position);
    out.u16(song.channel_count);
    out.u16(song.pattern_count ? *song.pattern_count : static_cast<uint16_t>(song.patterns.size()));
    out.u16(song.instrument_count ? *song.instrument_count
                                  : static_cast<uint16_t>(song.instruments.size()));
    out.u16(song.flags);
    out.u16(song.speed);
    out.u16(song.bpm);
    for (size_t i = 0; i < 256; ++i) out.u8(i < song.orders.size() ? song.orders[i] : 0);
    // Offset 60 is where the header_size field itself begins: 17 + 20 + 1 + 20 + 2 bytes precede
    // it.
    out.fit(60, song.header_size);
    if (layout) layout->patterns_start = out.size();

    for (const Pattern& p : song.patterns) {
        std::vector<uint8_t> cells;
        // raw_data takes precedence over omit_data. With omit_data alone, cells stays empty and
        // the packed size defaults to 0.
        if (p.raw_data)
            cells = *p.raw_data;
        else if (!p.omit_data)
            cells = pack_cells(song, p);
        if (layout) layout->pattern_headers.push_back(out.size());
        // 9 covers the pattern header itself: 4 + 1 + 2 + 2 bytes.
        out.u32(p.header_length ? *p.header_length : 9u);
        out.u8(0);
        out.u16(p.rows);
        out.u16(p.packed_size ? *p.packed_size : static_cast<uint16_t>(cells.size()));
        if (layout) layout->pattern_data.push_back(out.size());
        out.bytes(cells);
    }
    for (const Instrument& ins : song.instruments) write_instrument(out, ins, layout);
    if (layout) layout->end = out.size();
    return bytes;
}

bool write_xm_file(const Song& song, const std::string& path) {
    const std::vector<uint8_t> bytes = write_xm(song);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered bytes may fail only when flushed.
    return std::fclose(f) == 0 && written;
}

// Overwrites in place and never grows the buffer; an offset past the end throws std::out_of_range.
void put_u8(std::vector<uint8_t>& bytes, size_t offset, uint8_t value) {
    bytes.at(offset) = value;
}

// Low byte first: 0x1234 at offset 10 puts 0x34 at 10 and 0x12 at 11.
void put_u16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    put_u8(bytes, offset, static_cast<uint8_t>(value));
    put_u8(bytes, offset + 1, static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    put_u16(bytes, offset, static_cast<uint16_t>(value));
    put_u16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace xmwriter
