/*
 * Builds an Impulse Tracker module in one growing byte vector. write_it lays down a fixed header,
 * the orders and a zeroed offset table, then appends instruments, sample headers, patterns and
 * sample data, filling in each offset as the block it names gets its place. Instruments, patterns
 * and sample data are turned into bytes by helpers that know nothing of file positions, so only
 * write_it deals with offsets. compress is the sample packer: it codes differences at a changing
 * bit width, with fits and change_width agreeing on which codes are values and which are width
 * switches.
 */
#include "songwriter/it.h"

#include <algorithm>
#include <cstring>

namespace itwriter {

namespace {

// Overwrites two bytes that must already exist, low byte first; the vector is indexed, not grown.
// Bits of v above 16 are dropped.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Same rule as put16: the four bytes must already be there, so callers resize first and fill in
// afterwards.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Copies at most width bytes and writes no padding, so it relies on the target bytes being zero
// already. A text that fills the width ends up without a terminator.
void put_text(std::vector<uint8_t>& out, size_t at, const std::string& s, size_t width) {
    std::memcpy(out.data() + at, s.data(), std::min(s.size(), width));
}

// LSB-first bit stream of one block.
struct Bits {
    std::vector<uint8_t> bytes;
    int used = 0;  // bits in the last byte
    // Appends the low width bits of value. When used is 0 the last byte is full, or there is none
    // yet, so the next bit opens a new byte; put(1, 1) followed by put(2, 2) leaves 0x05 with used
    // at 3.
    void put(uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            if (used == 0) bytes.push_back(0);
            if (((value >> i) & 1u) != 0) bytes.back() |= static_cast<uint8_t>(1u << used);
            used = (used + 1) & 7;
        }
    }
};

// Whether a delta can be written as a value at `width` (the codes that change the width are not
// values). `top` is 9 or 17.
bool fits(int32_t v, int width, int top) {
    const int n = top - 1;
    if (width == top) return true;
    // Widths 1 to 6 give up one code, the most negative value: at width 3 the values are -3..3 and
    // the pattern 100 is the switch. Width 1 can therefore hold only 0.
    const int32_t half = 1 << (width - 1);
    if (width <= 6) return v > -half && v < half;
    // From width 7 up to top - 1 a run of codes in the middle of the unsigned range is taken by
    // switches, 8 of them for 8-bit data and 16 for 16-bit. At width 7 with top 9 that leaves
    // -60..59 for values.
    const int window = n == 8 ? 4 : 8;
    return v >= -half + window && v < half - window;
}

// Emits the code that tells the decoder to go from one width to another. It must be written at the
// old width, and from and to must differ, since the short forms have no code for staying put.
void change_width(Bits& bits, int from, int to, int top) {
    const int n = top - 1;
    if (from <= 6) {
        bits.put(1u << (from - 1), from);
        // The current width is skipped in the numbering so that all other widths fit in 3 or 4
        // bits. From 4, width 2 is stored as 1 and width 9 as 7.
        bits.put(static_cast<uint32_t>(to < from ? to - 1 : to - 2), n == 8 ? 3 : 4);
    } else if (from < top) {
        // border is the last positive value that fits accepts, so the switch codes start right
        // after it. For 8-bit data at width 7 it is 59: going to 3 writes 62 and going to 9 writes
        // 67.
        const uint32_t border = ((1u << (from - 1)) - 1) - (n == 8 ? 4u : 8u);
        bits.put(border + static_cast<uint32_t>(to < from ? to : to - 1), from);
    } else {
        // At the full width the top bit marks a switch and the rest holds the new width less one;
        // from 9 to 4 this writes 0x103. Values keep that bit clear, which the mask in compress
        // sees to.
        bits.put((1u << n) | static_cast<uint32_t>(to - 1), from);
    }
}

}  // namespace

// Turns a name such as "A#3" into 3 * 12 + 10 = 46. Names run from C-0 (0) to B-9 (119); anything
// else, including lower case or flats, gives -1.
int16_t note(const std::string& name) {
    static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};
    if (name.size() != 3 || name[2] < '0' || name[2] > '9') return -1;
    for (int i = 0; i < 12; ++i) {
        if (name.compare(0, 2, names[i]) == 0)
            return static_cast<int16_t>((name[2] - '0') * 12 + i);
    }
    return -1;
}

// Each cycle is period / 2 frames high and the rest low, so an odd period of 5 gives 2 high and 3
// low. The loop spans all the data, with loop_end one past the last frame.
Sample Sample::square(std::string name, uint32_t period, uint32_t cycles, int16_t amplitude) {
    Sample s;
    s.name = std::move(name);
    for (uint32_t c = 0; c < cycles; ++c) {
        for (uint32_t i = 0; i < period; ++i) {
            s.data.push_back(i < period / 2 ? amplitude : static_cast<int16_t>(-amplitude));
        }
    }
    s.loop = true;
    s.loop_end = static_cast<uint32_t>(s.data.size());
    return s;
}

// Each of the 120 keys maps to itself and to the one sample, so notes are not transposed. The pair
// order, note then sample, is the order instrument_bytes stores.
Instrument Instrument::of_sample(std::string name, uint8_t sample) {
    Instrument ins;
    ins.name = std::move(name);
    for (int n = 0; n < 120; ++n)
        ins.keyboard[static_cast<size_t>(n)] = {static_cast<uint8_t>(n), sample};
    return ins;
}

// 32 is the centre of the format's 0..64 pan range and 64 is full channel volume.
Song::Song() {
    channel_pan.fill(32);
    channel_volume.fill(64);
}

// The cell grid is sized from the song's channel count at this moment; changing channels later
// does not resize patterns already added.
Pattern& Song::add_pattern(int rows) {
    Pattern p;
    p.rows = rows;
    p.channels = channels;
    p.cells.resize(static_cast<size_t>(rows) * static_cast<size_t>(channels));
    patterns.push_back(std::move(p));
    return patterns.back();
}

// Packs frames into blocks that each carry a 16-bit byte count and can be decoded alone. With
// it215 set, the difference of successive differences is coded instead of the plain difference.
std::vector<uint8_t> compress(const std::vector<int16_t>& frames, bool sixteen_bit, bool it215) {
    const int top = sixteen_bit ? 17 : 9;
    // Counted in frames; both limits come to 0x8000 bytes of unpacked sound.
    const size_t per_block = sixteen_bit ? 0x4000 : 0x8000;
    const uint32_t mask = sixteen_bit ? 0xFFFFu : 0xFFu;
    std::vector<uint8_t> out;
    for (size_t start = 0; start < frames.size(); start += per_block) {
        const size_t end = std::min(frames.size(), start + per_block);
        Bits bits;
        // The decoder begins every block at full width with its sums at zero, so width, last and
        // last_delta must restart here too.
        int width = top;
        int32_t last = 0, last_delta = 0;
        for (size_t i = start; i < end; ++i) {
            int32_t d = frames[i] - last;
            last = frames[i];
            int32_t v = d;
            if (it215) {
                v = d - last_delta;
                last_delta = d;
            }
            // The delta wrapped to the sample's width, as the decoder's sum wraps.
            const int shift = sixteen_bit ? 16 : 24;
            // Shifting up and back sign-extends from the sample's width. In 8-bit data a step from
            // -128 to 127 is 255, which becomes -1 and needs far fewer bits.
            v = static_cast<int32_t>(static_cast<uint32_t>(v) << shift) >> shift;
            // Finds the narrowest width for this one frame, without weighing the cost of
            // switching. The search ends at top at the latest, because fits accepts everything
            // there.
            int want = 1;
            while (!fits(v, want, top)) ++want;
            if (want != width) {
                change_width(bits, width, want, top);
                width = want;
            }
            // The sample mask matters at full width: -1 in 8-bit data goes out as 0x0FF in 9 bits,
            // not 0x1FF, which would read as a width switch.
            bits.put(static_cast<uint32_t>(v) & mask & ((width >= 32) ? ~0u : ((1u << width) - 1)),
                     width);
        }
        out.push_back(static_cast<uint8_t>(bits.bytes.size()));
        out.push_back(static_cast<uint8_t>(bits.bytes.size() >> 8));
        out.insert(out.end(), bits.bytes.begin(), bits.bytes.end());
    }
    return out;
}

namespace {

// Packs cells row by row, remembering per channel what was last sent. The low mask bits say a
// field follows, the high ones say to reuse the remembered field. A channel repeating note 60 with
// instrument 1 on three rows gives 0x81 0x03 60 1, then 0x81 0x30, then just 0x01, each row closed
// by a 0.
std::vector<uint8_t> pack_pattern(const Pattern& p) {
    std::vector<uint8_t> out;
    uint8_t last_mask[64] = {};
    Cell last[64];
    bool seen[64] = {};
    for (int r = 0; r < p.rows; ++r) {
        // The memory arrays hold 64 channels, so further ones are left out; the row stride below
        // still uses the full channel count and stays aligned.
        for (int c = 0; c < std::min(p.channels, 64); ++c) {
            const Cell& cell = p.cells[static_cast<size_t>(r * p.channels + c)];
            uint8_t mask = 0;
            Cell& l = last[c];
            if (cell.note != no_note) mask |= (seen[c] && l.note == cell.note) ? 0x10 : 0x01;
            if (cell.instrument != 0)
                mask |= (seen[c] && l.instrument == cell.instrument) ? 0x20 : 0x02;
            if (cell.volume != no_volume)
                mask |= (seen[c] && l.volume == cell.volume) ? 0x40 : 0x04;
            // Effect and parameter are reused only as a pair, so a change in either sends both
            // again. A parameter without an effect is not written.
            if (cell.effect != 0) {
                mask |= (seen[c] && l.effect == cell.effect && l.param == cell.param) ? 0x80 : 0x08;
            }
            // An empty cell takes no bytes at all; the reader knows it by the channel's absence
            // from the row.
            if (mask == 0) continue;
            // Bit 7 of the channel byte announces a new mask. Without it the reader applies the
            // channel's previous mask, hence the need to track last_mask exactly as the reader
            // does.
            if (mask == last_mask[c] && seen[c]) {
                out.push_back(static_cast<uint8_t>(c + 1));
            } else {
                out.push_back(static_cast<uint8_t>((c + 1) | 0x80));
                out.push_back(mask);
            }
            last_mask[c] = mask;
            seen[c] = true;
            if ((mask & 0x01) != 0) out.push_back(static_cast<uint8_t>(cell.note));
            if ((mask & 0x02) != 0) out.push_back(cell.instrument);
            if ((mask & 0x04) != 0) out.push_back(static_cast<uint8_t>(cell.volume));
            if ((mask & 0x08) != 0) {
                // Effects are held as letters and stored as numbers from 1, so 'D' becomes 4.
                out.push_back(static_cast<uint8_t>(cell.effect - 'A' + 1));
                out.push_back(cell.param);
            }
            // Only fields present in the cell update the memory, so an instrument sent many rows
            // ago can still be reused after cells that had none.
            if (cell.note != no_note) l.note = cell.note;
            if (cell.instrument != 0) l.instrument = cell.instrument;
            if (cell.volume != no_volume) l.volume = cell.volume;
            if (cell.effect != 0) {
                l.effect = cell.effect;
                l.param = cell.param;
            }
        }
        out.push_back(0);
    }
    return out;
}

// Fills one envelope block: six bytes of settings, then up to 25 nodes of a value byte and a
// 16-bit tick. That is 81 bytes, within the 82 between the offsets instrument_bytes passes.
void put_envelope(std::vector<uint8_t>& out, size_t at, const Envelope& e) {
    out[at] = e.flags;
    out[at + 1] = static_cast<uint8_t>(std::min<size_t>(e.nodes.size(), 25));
    out[at + 2] = e.loop_start;
    out[at + 3] = e.loop_end;
    out[at + 4] = e.sustain_start;
    out[at + 5] = e.sustain_end;
    for (size_t i = 0; i < e.nodes.size() && i < 25; ++i) {
        out[at + 6 + i * 3] = static_cast<uint8_t>(e.nodes[i].value);
        put16(out, at + 7 + i * 3, e.nodes[i].tick);
    }
}

// Both layouts are 554 bytes with the name and keyboard in the same places; the rest differs. The
// old one carries only the volume envelope, so panning and pitch envelopes, filter and random
// settings are not written there.
std::vector<uint8_t> instrument_bytes(const Instrument& ins, bool old) {
    std::vector<uint8_t> b(554, 0);
    std::memcpy(b.data(), "IMPI", 4);
    put_text(b, 0x20, ins.name, 26);
    for (size_t n = 0; n < 120; ++n) {
        b[0x40 + n * 2] = ins.keyboard[n][0];
        b[0x41 + n * 2] = ins.keyboard[n][1];
    }
    if (old) {
        const Envelope& v = ins.volume;
        b[0x11] =
            static_cast<uint8_t>((v.flags & 1) | ((v.flags & 2) ? 2 : 0) | ((v.flags & 4) ? 4 : 0));
        b[0x12] = v.loop_start;
        b[0x13] = v.loop_end;
        b[0x14] = v.sustain_start;
        b[0x15] = v.sustain_end;
        // The old layout takes half the fadeout: 256 is stored as 128.
        put16(b, 0x18, ins.fadeout / 2u);
        b[0x1A] = ins.nna;
        b[0x1B] = ins.dct != 0 ? 1 : 0;
        std::memset(b.data() + 0x130, 0xFF, 200);
        // Node slots are tick and value byte pairs here, and a tick of 0xFF ends the list, so
        // unused slots are filled before the real nodes go in.
        for (size_t i = 0; i < 25; ++i) {
            b[0x1F8 + i * 2] = 0xFF;
            b[0x1F9 + i * 2] = 0xFF;
        }
        for (size_t i = 0; i < v.nodes.size() && i < 25; ++i) {
            b[0x1F8 + i * 2] = static_cast<uint8_t>(v.nodes[i].tick);
            b[0x1F9 + i * 2] = static_cast<uint8_t>(v.nodes[i].value);
        }
        return b;
    }
    b[0x11] = ins.nna;
    b[0x12] = ins.dct;
    b[0x13] = ins.dca;
    put16(b, 0x14, ins.fadeout);
    b[0x16] = static_cast<uint8_t>(ins.pitch_pan_separation);
    b[0x17] = ins.pitch_pan_center;
    b[0x18] = ins.global_volume;
    b[0x19] = ins.default_pan;
    b[0x1A] = ins.random_volume;
    b[0x1B] = ins.random_pan;
    b[0x3A] = ins.filter_cutoff;
    b[0x3B] = ins.filter_resonance;
    put_envelope(b, 0x130, ins.volume);
    put_envelope(b, 0x182, ins.panning);
    put_envelope(b, 0x1D4, ins.pitch);
    return b;
}

// Gives the stored bytes of one sample. Stereo data holds the whole left channel, then the whole
// right one.
std::vector<uint8_t> sample_data(const Sample& s) {
    std::vector<uint8_t> out;
    const size_t half = s.stereo ? s.data.size() / 2 : s.data.size();
    if (s.compression != Compression::none) {
        const bool it215 = s.compression == Compression::it215;
        if (s.stereo) {
            // Each channel is compressed by itself, so the right one starts in a fresh block with
            // the predictor at zero.
            const std::vector<int16_t> l(s.data.begin(), s.data.begin() + static_cast<long>(half));
            const std::vector<int16_t> r(s.data.begin() + static_cast<long>(half), s.data.end());
            out = compress(l, s.sixteen_bit, it215);
            const auto more = compress(r, s.sixteen_bit, it215);
            out.insert(out.end(), more.begin(), more.end());
        } else {
            out = compress(s.data, s.sixteen_bit, it215);
        }
        return out;
    }
    for (int16_t v : s.data) {
        if (s.sixteen_bit) {
            // Flipping the top bit turns signed into unsigned: -32768 becomes 0 and 0 becomes
            // 0x8000.
            const uint16_t u = static_cast<uint16_t>(v) ^ (s.unsigned_data ? 0x8000u : 0u);
            out.push_back(static_cast<uint8_t>(u));
            out.push_back(static_cast<uint8_t>(u >> 8));
        } else {
            out.push_back(
                static_cast<uint8_t>(static_cast<uint8_t>(v) ^ (s.unsigned_data ? 0x80u : 0u)));
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> write_it(const Song& song) {
    std::vector<uint8_t> orders = song.orders;
    // 255 marks the end of the song. It is added before the count is taken, so three orders are
    // stored as 4.
    orders.push_back(255);
    std::vector<uint8_t> out(0xC0, 0);
    std::memcpy(out.data(), "IMPM", 4);
    put_text(out, 4, song.title, 26);
    put16(out, 0x20, static_cast<uint32_t>(orders.size()));
    put16(out, 0x22, static_cast<uint32_t>(song.instruments.size()));
    put16(out, 0x24, static_cast<uint32_t>(song.samples.size()));
    put16(out, 0x26, static_cast<uint32_t>(song.patterns.size()));
    put16(out, 0x28, song.cwt);
    put16(out, 0x2A, song.cmwt);
    put16(out, 0x2C, song.flags);
    out[0x30] = song.global_volume;
    out[0x31] = song.mix_volume;
    out[0x32] = song.speed;
    out[0x33] = song.tempo;
    out[0x34] = song.separation;
    for (size_t c = 0; c < 64; ++c) {
        out[0x40 + c] = song.channel_pan[c];
        out[0x80 + c] = song.channel_volume[c];
    }
    out.insert(out.end(), orders.begin(), orders.end());
    const size_t tables = out.size();
    // One table of 32-bit offsets: instruments, then samples, then patterns. The loops below must
    // run in that order, as slot simply moves on by 4.
    out.resize(tables + 4 * (song.instruments.size() + song.samples.size() + song.patterns.size()));
    if (!song.midi_config.empty()) {
        // This bit tells a reader that the MIDI block follows the offset table. The block has a
        // fixed size of 153 strings of 32 bytes, whatever the number given.
        out[0x2E] |= 0x08;
        const size_t block = out.size();
        out.resize(block + 153 * 32, 0);
        for (size_t i = 0; i < song.midi_config.size() && i < 153; ++i) {
            const std::string& m = song.midi_config[i];
            std::memcpy(&out[block + i * 32], m.data(), std::min<size_t>(m.size(), 32));
        }
    }
    size_t slot = tables;
    // The compatibility version also picks the instrument layout, since a reader decides by the
    // same field.
    const bool old = song.cmwt < 0x200;
    for (const Instrument& ins : song.instruments) {
        put32(out, slot, static_cast<uint32_t>(out.size()));
        slot += 4;
        const auto bytes = instrument_bytes(ins, old);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    std::vector<size_t> sample_headers;
    for (const Sample& s : song.samples) {
        put32(out, slot, static_cast<uint32_t>(out.size()));
        slot += 4;
        const size_t h = out.size();
        sample_headers.push_back(h);
        out.resize(h + 0x50, 0);
        std::memcpy(out.data() + h, "IMPS", 4);
        out[h + 0x11] = s.global_volume;
        // Bit 0 says the sample has data; a forced length counts as such even with no frames.
        uint8_t flags = s.data.empty() && !s.length_field ? 0 : 0x01;
        if (s.sixteen_bit) flags |= 0x02;
        if (s.stereo) flags |= 0x04;
        if (s.compression != Compression::none) flags |= 0x08;
        if (s.loop) flags |= 0x10;
        if (s.sustain) flags |= 0x20;
        if (s.ping_pong) flags |= 0x40;
        if (s.sustain_ping_pong) flags |= 0x80;
        out[h + 0x12] = flags;
        out[h + 0x13] = s.volume;
        put_text(out, h + 0x14, s.name, 26);
        out[h + 0x2E] = static_cast<uint8_t>((s.unsigned_data ? 0 : 1) |
                                             (s.compression == Compression::it215 ? 4 : 0));
        out[h + 0x2F] = s.default_pan;
        put32(out, h + 0x30, s.length_field.value_or(s.frames()));
        put32(out, h + 0x34, s.loop_start);
        put32(out, h + 0x38, s.loop_end);
        put32(out, h + 0x3C, s.c5speed);
        put32(out, h + 0x40, s.sustain_start);
        put32(out, h + 0x44, s.sustain_end);
        out[h + 0x4C] = s.vibrato_speed;
        out[h + 0x4D] = s.vibrato_depth;
        out[h + 0x4E] = s.vibrato_rate;
        out[h + 0x4F] = s.vibrato_type;
    }
    for (const Pattern& p : song.patterns) {
        put32(out, slot, static_cast<uint32_t>(out.size()));
        slot += 4;
        const auto packed = pack_pattern(p);
        const size_t h = out.size();
        out.resize(h + 8, 0);
        // The stored length covers the packed bytes only, not this 8-byte header.
        put16(out, h, static_cast<uint32_t>(packed.size()));
        put16(out, h + 2, static_cast<uint32_t>(p.rows));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < song.samples.size(); ++i) {
        const Sample& s = song.samples[i];
        // Sample data comes last, so its offset is patched into the header written earlier. A
        // forced offset changes just the stored number; the data still lands at the end.
        put32(out, sample_headers[i] + 0x48,
              s.data_offset_field.value_or(static_cast<uint32_t>(out.size())));
        const auto bytes = sample_data(s);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace itwriter
