/*
 * Turns an IT file into a Module with an ItSong attached as its format data. it_load takes the
 * header and the orders, then three offset tables, and follows those to the instruments, samples
 * and patterns. Counts are clamped for storage, but the tables are walked by the counts the file
 * gives, or everything after them would be read from the wrong place. Patterns are unpacked twice:
 * once to learn how many channels the song uses, then into cells of that width. What has been
 * allocated is hung on the Module before a failure returns, so that song_release can reach it.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "file_reader.h"
#include "format.h"
#include "it_loader.h"
#include "it_song.h"
#include "short_text.h"

namespace yolka {

namespace {

// Both passes over a pattern clamp its rows to this, so that the cells allocated match the rows
// unpacked.
constexpr int max_it_rows = 200;
// A jump's parameter is one byte, so 256 entries cover every order that a cell can name.
constexpr int max_orders = 256;
// A sample longer than this (about six minutes at 44.1 kHz) is cut: no song needs more, and a
// hostile length must not make the loader allocate gigabytes.
constexpr uint32_t max_sample_frames = 16 * 1024 * 1024;

// No constructor runs on the memory, so T has to be a plain record. Callers test the result for
// null.
template <typename T>
T* alloc_records(size_t count) {
    return static_cast<T*>(song_alloc(count * sizeof(T)));
}

// Put together from bytes, so neither the alignment of `p` nor the host's byte order matters.
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened before its shift: a top byte of 128 or more shifted by 24 would not fit a
// signed int.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Copies a fixed-width field that may lack a NUL: it stops at the first NUL, at `width`, or one
// short of the array, which leaves room for the terminator.
template <size_t N>
void copy_text(char (&out)[N], const uint8_t* field, size_t width) {
    size_t length = 0;
    while (length < width && length < N - 1 && field[length] != 0) ++length;
    while (length > 0 && field[length - 1] == ' ') --length;
    std::memcpy(out, field, length);
    out[length] = '\0';
    // Runs after the trim, so a control character at the end of the text stays as a space.
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(out[i]) < 32) out[i] = ' ';
    }
}

// The tracker that wrote the file, from Cwt/v.
void name_tracker(char (&out)[21], uint16_t cwt, uint16_t cmwt) {
    const char* maker = "Impulse Tracker";
    // The low 12 bits hold the version as hexadecimal digits: 0x0214 is major 2, minor 14.
    int version = cwt & 0x0FFF;
    // The exact pair is tested first, because 0x0217 alone would fall through to Impulse Tracker
    // 2.17.
    if (cwt == 0x0217 && cmwt == 0x0200) {
        // ModPlug Tracker's own mark.
        maker = "ModPlug Tracker";
        version = -1;
    } else if ((cwt >> 12) == 1) {
        maker = "Schism Tracker";
        version = -1;
    } else if ((cwt >> 12) == 5) {
        maker = "OpenMPT";
        version = -1;
    } else if (cwt >= 0x0300) {
        // Has to come last: values with a top digit of 1 or 5 are also above 0x0300. A version of
        // -1 keeps the number out of the name.
        maker = "IT-compatible";
        version = -1;
    }
    ShortText name(out);
    name.text(maker);
    if (version >= 0) {
        name.text(" ").number((version >> 8) & 0xF, 16).text(".").number(version & 0xFF, 16, 2);
    }
}

// One macro string (up to 32 characters, to a NUL): upper-case hexadecimal digits in pairs (a
// lone one is a byte of its own), lower-case letters for values the player fills in; spaces
// are skipped, anything else ends a pair.
ItMacro read_macro(const uint8_t* text) {
    // A character adds at most one entry, so 32 characters cannot overrun the 32 entries. "F0z"
    // gives 15, which the second digit turns into 15 * 16 + 0 = 0xF0, then 0x17A for the letter.
    ItMacro m{};
    int digits = 0;
    // Right only for characters that already passed the digit test below.
    const auto hex = [](uint8_t d) { return d >= '0' && d <= '9' ? d - '0' : d - 'A' + 10; };
    for (int i = 0; i < 32 && text[i] != 0; ++i) {
        const uint8_t d = text[i];
        // `digits` is left alone here, so "F 0" still makes the one byte 0xF0.
        if (d == ' ') continue;  // even between a pair's digits
        const bool digit = (d >= '0' && d <= '9') || (d >= 'A' && d <= 'F');
        if (digit && digits == 1) {
            m.entry[m.length - 1] = static_cast<uint16_t>(m.entry[m.length - 1] * 16 + hex(d));
            digits = 0;
            continue;
        }
        // Reached by a pair's first digit, a letter or any other character; the last two thereby
        // close a lone digit as a byte of its own.
        digits = 0;
        if (digit) {
            m.entry[m.length++] = static_cast<uint16_t>(hex(d));
            digits = 1;
        } else if (d >= 'a' && d <= 'z') {
            // Letters start at 0x100, above every byte value, so the two kinds of entry cannot be
            // confused.
            m.entry[m.length++] = static_cast<uint16_t>(it_macro_letter + d);
        }
    }
    return m;
}

// The song's MIDI configuration: the one the file carries, or Impulse Tracker's own (SF0 sets the
// cut-off, Z80..Z8F the resonance 0..120).
void read_macros(ItSong& song, Reader& in, const uint8_t* head, int order_count) {
    // The defaults go in first, so that each early return below leaves a usable set.
    for (int i = 0; i < 16; ++i)
        song.fixed[i] = {4, {0xF0, 0xF0, 0x01, static_cast<uint16_t>(i * 8)}};
    song.parametered[0] = {4, {0xF0, 0xF0, 0x00, it_macro_letter + 'z'}};
    const uint16_t special = le16(head + 0x2E);
    if ((special & 0x08) == 0) return;
    // After the offset tables and the edit history: 9 global, 16 SFx and 128 Zxx strings.
    size_t at = 0xC0 + static_cast<size_t>(order_count) +
                4 * (size_t{le16(head + 0x22)} + le16(head + 0x24) + le16(head + 0x26));
    // `at` uses the file's own counts, not the clamped ones. With 10 orders, 2 instruments, 3
    // samples and 4 patterns it is 192 + 10 + 4 * 9 = 238. An edit history there is a 16-bit count
    // and 8 bytes an entry, so two entries move it on by 18.
    if ((special & 0x02) != 0) {
        in.seek(static_cast<int64_t>(at));
        at += 2 + 8 * size_t{in.u16()};
    }
    // 153 is 9 + 16 + 128 strings of 32 bytes each. The whole block must be there before any
    // default is replaced.
    if (static_cast<int64_t>(at + 153 * 32) > in.size()) return;  // cut short: the defaults
    in.seek(static_cast<int64_t>(at + 9 * 32));
    for (int i = 0; i < 16 + 128; ++i) {
        uint8_t text[32];
        in.read(text, sizeof text);
        (i < 16 ? song.parametered[i] : song.fixed[i - 16]) = read_macro(text);
    }
}

// Six header bytes, then 25 nodes of three bytes: a signed value and a 16-bit tick. All 25 are
// read whatever the count says. The values' range depends on the envelope's kind, so
// read_instrument clamps them afterwards.
void read_envelope(ItEnvelope& e, const uint8_t* p) {
    e.flags = p[0];
    e.count = std::min<uint8_t>(p[1], it_envelope_nodes);
    e.loop_start = p[2];
    e.loop_end = p[3];
    e.sustain_start = p[4];
    e.sustain_end = p[5];
    uint16_t last = 0;
    for (int i = 0; i < it_envelope_nodes; ++i) {
        e.value[i] = static_cast<int8_t>(p[6 + i * 3]);
        // Ticks never fall: a damaged node holds at the tick of the one before.
        last = i == 0 ? le16(p + 7) : std::max(last, le16(p + 7 + i * 3));
        e.tick[i] = last;
    }
    // An envelope without nodes has nothing to read a value from, so it cannot stay on.
    if (e.count == 0) e.flags &= static_cast<uint8_t>(~it_env_on);
    // Loop ends are node indices and must lie below the count: with 5 nodes, a loop end of 5 drops
    // the flag. The indices themselves keep the file's values, so they mean something only while
    // their flag is set.
    if (e.loop_start > e.loop_end || e.loop_end >= e.count)
        e.flags &= static_cast<uint8_t>(~it_env_loop);
    if (e.sustain_start > e.sustain_end || e.sustain_end >= e.count) {
        e.flags &= static_cast<uint8_t>(~it_env_sustain);
    }
}

// Fills one instrument from its 554-byte record. Both layouts share the keyboard table at 0x40,
// pairs of note and sample number; the rest differs, and the old layout returns early.
void read_instrument(ItInstrument& ins, const uint8_t* p, bool old) {
    for (int n = 0; n < 120; ++n) {
        ins.note[n] = std::min<uint8_t>(p[0x40 + n * 2], 119);
        ins.sample[n] = p[0x41 + n * 2];
    }
    if (old) {
        // Files before IT 2.00: one volume envelope, its nodes as (tick, value) bytes ending at
        // a tick of 0xFF; a fade-out on half the scale; the duplicate check on notes or off.
        ItEnvelope& e = ins.envelope[it_volume_env];
        const uint8_t f = p[0x11];
        // The three bits are picked one by one, so other bits of the old flag byte do not reach
        // the envelope.
        e.flags = static_cast<uint8_t>((f & 1) | ((f & 2) ? it_env_loop : 0) |
                                       ((f & 4) ? it_env_sustain : 0));
        e.loop_start = p[0x12];
        e.loop_end = p[0x13];
        e.sustain_start = p[0x14];
        e.sustain_end = p[0x15];
        int count = 0;
        uint16_t last = 0;
        for (; count < it_envelope_nodes; ++count) {
            const uint8_t tick = p[0x1F8 + count * 2];
            if (tick == 0xFF) break;
            // Same rule as in read_envelope: ticks may repeat but not fall.
            last = std::max<uint16_t>(last, tick);
            e.tick[count] = last;
            e.value[count] = static_cast<int8_t>(std::min<uint8_t>(p[0x1F9 + count * 2], 64));
        }
        e.count = static_cast<uint8_t>(count);
        if (e.count == 0) e.flags &= static_cast<uint8_t>(~it_env_on);
        if (e.loop_end >= e.count || e.loop_start > e.loop_end)
            e.flags &= static_cast<uint8_t>(~it_env_loop);
        if (e.sustain_end >= e.count || e.sustain_start > e.sustain_end) {
            e.flags &= static_cast<uint8_t>(~it_env_sustain);
        }
        // Doubled in 32 bits before the cap: 300 becomes 600, and 40000 becomes 80000 and then
        // 1024 instead of wrapping round in 16 bits.
        ins.fadeout = static_cast<uint16_t>(std::min<uint32_t>(le16(p + 0x18) * 2u, 1024));
        ins.nna = std::min<uint8_t>(p[0x1A], 3);
        ins.dct = p[0x1B] != 0 ? 1 : 0;
        ins.dca = 0;
        // The old layout has no such fields, so they take neutral values: full volume, no panning
        // of its own, and a centre note of 60.
        ins.global_volume = 128;
        ins.pan = it_no_pan;
        ins.pitch_pan_center = 60;
        return;
    }
    ins.nna = std::min<uint8_t>(p[0x11], 3);
    ins.dct = std::min<uint8_t>(p[0x12], 3);
    ins.dca = std::min<uint8_t>(p[0x13], 2);
    ins.fadeout = std::min<uint16_t>(le16(p + 0x14), 1024);
    // The byte is read as signed before the clamp: 0xF0 is -16, and 0xC0 is -64, held at -32.
    ins.pitch_pan_separation =
        static_cast<int8_t>(std::clamp<int>(static_cast<int8_t>(p[0x16]), -32, 32));
    ins.pitch_pan_center = std::min<uint8_t>(p[0x17], 119);
    ins.global_volume = std::min<uint8_t>(p[0x18], 128);
    // Bit 7 set means that the instrument has no panning; in a sample's header the same bit means
    // the opposite.
    ins.pan = (p[0x19] & 0x80) != 0 ? it_no_pan : std::min<uint8_t>(p[0x19], 64);
    ins.random_volume = std::min<uint8_t>(p[0x1A], 100);
    ins.random_pan = std::min<uint8_t>(p[0x1B], 64);
    ins.filter_cutoff = p[0x3A];
    ins.filter_resonance = p[0x3B];
    read_envelope(ins.envelope[it_volume_env], p + 0x130);
    read_envelope(ins.envelope[it_panning_env], p + 0x182);
    read_envelope(ins.envelope[it_pitch_env], p + 0x1D4);
    // A volume cannot be negative, while panning and pitch swing both ways, hence the two ranges.
    for (int i = 0; i < it_envelope_nodes; ++i) {
        int8_t& v = ins.envelope[it_volume_env].value[i];
        v = static_cast<int8_t>(std::clamp<int>(v, 0, 64));
        for (int k = it_panning_env; k <= it_pitch_env; ++k) {
            int8_t& w = ins.envelope[k].value[i];
            w = static_cast<int8_t>(std::clamp<int>(w, -32, 32));
        }
    }
}

// One Sample record made from the decoded frames: the first `length` of them, looped from
// `loop_start` to `loop_end` (mode 2 forward, 4 ping-pong, 1 none), with the guard frame after
// the loop that the mixer reads.
Sample* make_sample(const std::vector<int16_t>& frames, uint32_t length, uint8_t mode,
                    uint32_t loop_start, uint32_t loop_end, uint8_t volume) {
    // There are three results: null when the record could not be allocated, a record with a length
    // but no data when the frames could not, or a complete one. Callers have to tell the second
    // from an empty sample, which has no data either.
    Sample* s = alloc_records<Sample>(1);
    if (s == nullptr) return nullptr;
    s->volume = volume;
    s->pan = 128;
    s->bits = 16;
    s->length = length;
    // A loop that is reversed, empty or past the frames is dropped, and the sample plays once
    // through.
    if (mode != 1 && loop_start < loop_end && loop_end <= length) {
        s->loop_mode = mode;
        s->loop_start = loop_start;
        // For a loop from 200 to 600 in 1000 frames, the loop length is 400 and the sample is cut
        // to 600.
        s->loop_length = loop_end - loop_start;
        s->length = loop_end;  // nothing past the loop ever plays
    } else {
        s->loop_mode = 1;
        s->loop_start = 0;
        s->loop_length = length;
    }
    if (s->length > 0) {
        // Two bytes a frame, and 16 more so that the guard frame at index `length` is inside the
        // block.
        s->data = static_cast<int16_t*>(song_alloc(static_cast<size_t>(s->length) * 2 + 16));
        if (s->data == nullptr) return s;
        std::memcpy(s->data, frames.data(), static_cast<size_t>(s->length) * 2);
        const uint32_t end = s->loop_start + s->loop_length;
        // With a loop, `end` equals the shortened length, so this writes into the spare bytes.
        // Ping-pong repeats the last frame, since play turns back there; a forward loop repeats
        // its first, since play goes on from there. These tests need the plain mode, so the extra
        // bit is added only afterwards.
        if (s->loop_mode == 4) s->data[end] = s->data[end - 1];
        if (s->loop_mode == 2) s->data[end] = s->data[s->loop_start];
    }
    // Impulse Tracker's ping-pong loops turn half a frame before their end: a round trip is one
    // frame shorter than twice the loop.
    if (s->loop_mode == 4) s->loop_mode = 4 | 8;
    return s;
}

// Decodes a sample's frames (both halves of a stereo sample mixed to one).
bool decode_sample(Reader& in, Module& module, int index, const uint8_t* h,
                   std::vector<int16_t>& frames) {
    // The size of `frames` is the real outcome: it is empty for a sample without data, and may be
    // shorter than the header's length.
    const uint8_t flags = h[0x12];
    const uint8_t cvt = h[0x2E];
    uint32_t length = le32(h + 0x30);
    frames.clear();
    if ((flags & 0x01) == 0 || length == 0) return true;
    const bool sixteen = (flags & 0x02) != 0;
    const bool stereo = (flags & 0x04) != 0;
    const bool compressed = (flags & 0x08) != 0;
    const int64_t offset = le32(h + 0x48);
    const int64_t available = std::max<int64_t>(in.size() - offset, 0);
    // What the bytes there could hold at most: a compressed frame takes at least a bit.
    const int64_t room = compressed ? available * 8 : available / (sixteen ? 2 : 1);
    // Keeps a false length from asking for more than the file could fill. For 16-bit stereo with
    // 4000 bytes left, there is room for 2000 frames, so 1000 in each half.
    length = static_cast<uint32_t>(
        std::min<int64_t>({length, room / (stereo ? 2 : 1), int64_t{max_sample_frames}}));
    if (length == 0) return true;
    // Starts as silence, so whatever a damaged stream does not reach stays silent.
    frames.assign(length, 0);
    std::vector<int16_t> right;
    // One seek serves both halves: the second is stored after the first, and reading simply goes
    // on.
    in.seek(offset);
    const int halves = stereo ? 2 : 1;
    for (int half = 0; half < halves; ++half) {
        std::vector<int16_t>& out = half == 0 ? frames : right;
        if (half == 1) right.assign(length, 0);
        // A loader set on the module supplies the frames in place of the file, as 16-bit data,
        // with the length given in bytes.
        if (module.sample_loader != nullptr) {
            module.sample_loader(out.data(), length * 2, 16, index, half);
            continue;
        }
        if (compressed) {
            it_decompress(in, out.data(), length, sixteen, (cvt & 0x04) != 0);
            continue;
        }
        std::vector<uint8_t> raw(static_cast<size_t>(length) * (sixteen ? 2 : 1));
        in.read(raw.data(), static_cast<int64_t>(raw.size()));
        // One plain loop per layout, so that the compiler can widen many frames at once.
        const uint16_t flip = (cvt & 0x01) != 0 ? 0 : 0x8000;
        // `flip` turns unsigned data into signed by inverting the top bit: the 8-bit midpoint 0x80
        // becomes 0x8000 and then 0, and 0xFF becomes 0x7F00.
        const uint8_t* b = raw.data();
        int16_t* o = out.data();
        if (!sixteen) {
            for (uint32_t k = 0; k < length; ++k) {
                o[k] = static_cast<int16_t>(static_cast<uint16_t>(b[k] << 8) ^ flip);
            }
        } else if ((cvt & 0x02) != 0) {
            // This layout stores the high byte first.
            for (uint32_t k = 0; k < length; ++k) {
                o[k] = static_cast<int16_t>(static_cast<uint16_t>(b[2 * k] << 8 | b[2 * k + 1]) ^
                                            flip);
            }
        } else {
            for (uint32_t k = 0; k < length; ++k) {
                o[k] = static_cast<int16_t>(static_cast<uint16_t>(b[2 * k] | b[2 * k + 1] << 8) ^
                                            flip);
            }
        }
    }
    if (stereo) {
        // Added in 32 bits, as two loud frames overflow 16: 30000 and 20000 make 50000, halved to
        // 25000.
        for (uint32_t k = 0; k < length; ++k) {
            frames[k] = static_cast<int16_t>((int32_t{frames[k]} + right[k]) / 2);
        }
    }
    return true;
}

// Makes one Instrument for each sample offset, in the file's order, so that sample numbers in
// cells and keyboards keep their meaning even when a sample is damaged or empty.
LoadOutcome load_samples(Reader& in, Module& module, ItSong& song, const std::vector<uint32_t>& at,
                         SongText* text) {
    module.instrument_count = static_cast<int16_t>(at.size());
    // Asks for at least one record, so that null means a failure even in a song without samples.
    module.instruments = alloc_records<Instrument>(std::max<size_t>(at.size(), 1));
    if (module.instruments == nullptr) return LoadOutcome::no_memory;
    std::vector<int16_t> frames;
    for (size_t i = 0; i < at.size(); ++i) {
        Instrument& ins = module.instruments[i];
        // Slots that get no sample point at the shared empty one instead of at nothing.
        for (Sample*& slot : ins.samples) slot = &empty_sample;
        ins.sample_count = 1;
        uint8_t h[0x50] = {};
        in.seek(at[i]);
        in.read(h, sizeof h);
        // A wrong tag turns the header into zeros, which reads as an empty sample at volume 0 and
        // keeps its number taken.
        if (std::memcmp(h, "IMPS", 4) != 0) std::memset(h, 0, sizeof h);
        if (text != nullptr && i < static_cast<size_t>(max_instruments)) {
            copy_text(text->instruments[i], h + 0x14, 26);
            copy_text(text->samples[i][0], h + 0x04, 12);
        }
        ItSampleInfo& info = song.samples[i];
        info.global_volume = std::min<uint8_t>(h[0x11], 64);
        // Here bit 7 says that the panning is used: 0xA0 gives 32, and 0x20 gives none.
        info.pan = (h[0x2F] & 0x80) != 0 ? std::min<uint8_t>(h[0x2F] & 0x7F, 64) : it_no_pan;
        info.c5speed = std::min<uint32_t>(le32(h + 0x3C), 9999999);
        info.vibrato_speed = std::min<uint8_t>(h[0x4C], 64);
        info.vibrato_depth = std::min<uint8_t>(h[0x4D], 32);
        info.vibrato_rate = h[0x4E];
        info.vibrato_type = h[0x4F] & 3;
        decode_sample(in, module, static_cast<int>(i), h, frames);
        // Taken from the decoded frames, not the header, so that the loops are checked against
        // what is really there.
        const auto length = static_cast<uint32_t>(frames.size());
        const uint8_t flags = h[0x12];
        const uint8_t volume = std::min<uint8_t>(h[0x13], 64);
        const uint8_t loop_mode = (flags & 0x10) == 0 ? 1 : (flags & 0x40) != 0 ? 4 : 2;
        Sample* main =
            make_sample(frames, length, loop_mode, le32(h + 0x34), le32(h + 0x38), volume);
        // Length 0 without data is a normal empty sample. A record whose data failed is still
        // stored, so that it is released with the song.
        if (main == nullptr || (main->length > 0 && main->data == nullptr)) {
            if (main != nullptr) ins.samples[0] = main;
            return LoadOutcome::no_memory;
        }
        const uint32_t sus_start = le32(h + 0x40);
        const uint32_t sus_end = le32(h + 0x44);
        if ((flags & 0x20) != 0 && sus_start < sus_end && sus_end <= length) {
            // The sustain loop plays until the note is released; then the sample goes on from
            // where it is with its own loop (the record after).
            Sample* held = make_sample(frames, length, (flags & 0x80) != 0 ? 4 : 2, sus_start,
                                       sus_end, volume);
            // The release part goes into its slot before the held part is checked, so a failure
            // does not lose it. With a sustain loop of 100 to 300 and an own loop of 500 to 800,
            // slot 0 holds 300 frames and slot 1 holds 800, each with its own copy.
            ins.samples[1] = main;
            ins.sample_count = 2;
            if (held == nullptr || (held->length > 0 && held->data == nullptr)) {
                if (held != nullptr) ins.samples[0] = held;
                return LoadOutcome::no_memory;
            }
            ins.samples[0] = held;
            info.has_sustain = 1;
        } else {
            ins.samples[0] = main;
        }
    }
    return LoadOutcome::ok;
}

// One stored pattern, unpacked into `cells` (rows x channels, null to only find the highest
// channel used). Returns the highest channel a cell was given in, or -1.
int unpack_pattern(Reader& in, int rows, int64_t end, NoteCell* cells, int channels) {
    // The mask and the last values are kept for each channel from row to row, and start afresh
    // with each pattern.
    uint8_t mask[it_channels] = {};
    NoteCell last[it_channels] = {};
    int highest = -1;
    int row = 0;
    // Stops at whichever comes first, the rows or the packed bytes; rows that are not reached are
    // not written.
    while (row < rows && in.position() < end) {
        const uint8_t c = in.u8();
        if (c == 0) {
            ++row;
            continue;
        }
        // Channels are stored from 1, with bit 7 saying that a new mask follows: 0x83 is channel 2
        // counted from 0, with a mask byte next. Without the bit, the channel's former mask
        // applies again.
        const int channel = (c - 1) & 63;
        if ((c & 0x80) != 0) mask[channel] = in.u8();
        const uint8_t m = mask[channel];
        NoteCell& l = last[channel];
        if ((m & 0x01) != 0) {
            const uint8_t n = in.u8();
            // Notes move up by one, so that 0 can mean no note: 0..119 become 1..120. 254 and 255
            // stay as cut and off, and the values between all become 253, the fade.
            l.note = n <= 119 ? static_cast<uint8_t>(n + 1) : n >= 254 ? n : 253;
        }
        if ((m & 0x02) != 0) l.instrument = in.u8();
        if ((m & 0x04) != 0) {
            const uint8_t v = in.u8();
            // Also moved up by one, with 0 for none; a value above 212 counts as none.
            l.volume = v <= 212 ? static_cast<uint8_t>(v + 1) : 0;
        }
        if ((m & 0x08) != 0) {
            const uint8_t e = in.u8();
            // An unknown effect is dropped, but its parameter still has to be read to stay in step
            // with the stream.
            l.effect = e <= 26 ? e : 0;
            l.param = in.u8();
        }
        NoteCell cell{};
        // The mask's low four bits bring new values and the high four repeat the channel's last
        // ones. Both take them from `l`, which is already up to date: mask 0x21 gives a new note
        // with the previous instrument.
        if ((m & 0x11) != 0) cell.note = l.note;
        if ((m & 0x22) != 0) cell.instrument = l.instrument;
        if ((m & 0x44) != 0) cell.volume = l.volume;
        if ((m & 0x88) != 0) {
            cell.effect = l.effect;
            cell.param = l.param;
        }
        if (m != 0) highest = std::max(highest, channel);
        // Channels past the limit are unpacked like the others, as their bytes must be consumed,
        // but are not stored. A second cell for the same channel and row replaces the first.
        if (cells != nullptr && channel < channels) {
            cells[static_cast<size_t>(row) * static_cast<size_t>(channels) + channel] = cell;
        }
    }
    return highest;
}

}  // namespace

// Fills the module in the order in which the parts depend on each other: the orders before the
// patterns, for the jumps, and the channel count before the cells.
LoadOutcome it_load(Module& module, FileStream* stream, SongText* text) {
    Reader in(stream);
    uint8_t head[0xC0] = {};
    in.read(head, sizeof head);
    // Tested before anything is allocated; not_xm is the outcome for a file of another kind.
    if (std::memcmp(head, "IMPM", 4) != 0) return LoadOutcome::not_xm;

    auto* song = alloc_records<ItSong>(1);
    if (song == nullptr) return LoadOutcome::no_memory;
    // Attached at once, so that every later failure leaves it where the caller can release it.
    module.format_data = song;
    module.format = &it_format;

    const int order_count = le16(head + 0x20);
    const int instrument_count = std::min<int>(le16(head + 0x22), it_max_instruments);
    const int sample_count = std::min<int>(le16(head + 0x24), it_max_samples);
    const int pattern_count = std::min<int>(le16(head + 0x26), max_pattern_slots);
    song->cwt = le16(head + 0x28);
    song->cmwt = le16(head + 0x2A);
    song->flags = le16(head + 0x2C);
    // Without instruments there is no keyboard to look a note up in, so the song is treated as one
    // in sample mode.
    if (instrument_count == 0) song->flags &= static_cast<uint16_t>(~it_instrument_mode);
    song->mix_volume = std::min<uint8_t>(head[0x31], 128);
    song->separation = std::min<uint8_t>(head[0x34], 128);
    for (int c = 0; c < it_channels; ++c) {
        const uint8_t pan = head[0x40 + c];
        // Bit 7 is masked off, and 100 is kept apart from the clamp because it means surround:
        // 0xA0 gives 32, 0xE4 gives 100.
        song->channel_pan[c] = (pan & 0x7F) == 100 ? 100 : std::min<uint8_t>(pan & 0x7F, 64);
        song->channel_volume[c] = std::min<uint8_t>(head[0x80 + c], 64);
    }
    if (text != nullptr) {
        copy_text(text->title, head + 4, 20);
        name_tracker(text->tracker, song->cwt, song->cmwt);
    }

    module.initial_global_volume = std::min<uint8_t>(head[0x30], 128);
    module.flags = (song->flags & it_linear_slides) != 0 ? 1 : 0;
    module.default_speed = head[0x32] != 0 ? head[0x32] : default_speed_fallback;
    module.default_bpm = head[0x33] >= 32 ? head[0x33] : default_bpm_fallback;

    // The orders: 254 entries are skipped over and 255 ends the song, so only the others are
    // kept; a jump names the kept entry at or after the one it named.
    std::vector<uint8_t> raw_orders(static_cast<size_t>(order_count));
    in.read(raw_orders.data(), order_count);
    uint8_t kept_index[max_orders + 1] = {};
    int kept = 0;
    int highest_pattern = -1;
    for (int i = 0; i < order_count && i < max_orders; ++i) {
        // Noted before the entry is judged, so that a skipped one points to the next kept. Orders
        // 5, 254, 7, 255 keep 5 and 7 and give the indices 0, 1, 1, 2. Entries after the end mark
        // stay 0.
        kept_index[i] = static_cast<uint8_t>(std::min(kept, max_orders - 1));
        const uint8_t o = raw_orders[static_cast<size_t>(i)];
        if (o == 255) break;
        if (o == 254) continue;
        if (kept < max_orders) {
            module.order_table[kept++] = o;
            highest_pattern = std::max<int>(highest_pattern, o);
        }
    }
    // An empty order list still counts as one order.
    module.song_length = static_cast<int16_t>(std::max(kept, 1));
    module.restart_position = 0;

    auto offsets = [&in](int count) {
        std::vector<uint32_t> v(static_cast<size_t>(count));
        // Reads the whole table, even entries past the limits, so that the next table starts at
        // the right place.
        for (uint32_t& o : v) o = in.u32();
        return v;
    };
    in.seek(0xC0 + order_count);
    const std::vector<uint32_t> instrument_at = offsets(le16(head + 0x22));
    const std::vector<uint32_t> sample_at = offsets(le16(head + 0x24));
    const std::vector<uint32_t> pattern_at = offsets(le16(head + 0x26));

    read_macros(*song, in, head, order_count);
    // The instrument layout follows from the version the file is compatible with, not from the
    // tracker that wrote it.
    const bool old = song->cmwt < 0x200;
    song->instrument_count = instrument_count;
    for (int i = 0; i < instrument_count; ++i) {
        // Exactly enough for the old layout, whose 25th node ends at byte 553.
        uint8_t p[554] = {};
        in.seek(instrument_at[static_cast<size_t>(i)]);
        in.read(p, sizeof p);
        if (std::memcmp(p, "IMPI", 4) != 0) std::memset(p, 0, sizeof p);
        read_instrument(song->instruments[i], p, old);
    }
    const LoadOutcome samples = load_samples(
        in, module, *song,
        std::vector<uint32_t>(sample_at.begin(), sample_at.begin() + sample_count), text);
    if (samples != LoadOutcome::ok) return samples;

    // Patterns: the song's channels are those any pattern uses (within the player's limit).
    const int slots = std::max(pattern_count, highest_pattern + 1);
    // `slots` also covers patterns that the orders name but the file does not have: 3 stored
    // patterns and an order for pattern 9 make 10 slots, the last seven empty.
    int highest_channel = 0;
    for (int p = 0; p < pattern_count; ++p) {
        const uint32_t at = pattern_at[static_cast<size_t>(p)];
        if (at == 0) continue;
        in.seek(at);
        const uint16_t bytes = in.u16();
        const int rows = in.u16();
        // Skipped before position() is taken, since the byte count covers only the packed data
        // after this header.
        in.skip(4);
        highest_channel =
            std::max(highest_channel, unpack_pattern(in, std::clamp(rows, 1, max_it_rows),
                                                     in.position() + bytes, nullptr, 0));
    }
    // The highest channel counts from 0, so 5 means 6 channels; a song whose patterns are all
    // empty gets one.
    const int channels = std::min(highest_channel + 1, track_limit);
    module.channel_count = static_cast<int16_t>(channels);
    module.pattern_count = slots;
    module.pattern_slots = slots;
    module.patterns = alloc_records<Pattern>(static_cast<size_t>(std::max(slots, 1)));
    if (module.patterns == nullptr) return LoadOutcome::no_memory;
    for (int p = 0; p < slots; ++p) {
        Pattern& pattern = module.patterns[p];
        pattern.row_count = 64;
        // The shared empty cells stand in for patterns that are not stored, and for one whose
        // allocation fails.
        pattern.cells = empty_pattern_cells;
        const uint32_t at = p < pattern_count ? pattern_at[static_cast<size_t>(p)] : 0;
        if (at == 0) continue;
        in.seek(at);
        const uint16_t bytes = in.u16();
        const int rows = std::clamp<int>(in.u16(), 1, max_it_rows);
        in.skip(4);
        pattern.row_count = rows;
        pattern.cells =
            alloc_records<NoteCell>(static_cast<size_t>(rows) * static_cast<size_t>(channels));
        if (pattern.cells == nullptr) {
            pattern.cells = empty_pattern_cells;
            return LoadOutcome::no_memory;
        }
        unpack_pattern(in, rows, in.position() + bytes, pattern.cells, channels);
        // Jumps name the kept orders.
        for (int k = 0; k < rows * channels; ++k) {
            NoteCell& c = pattern.cells[k];
            // Effect 2 is Bxx. With the orders 5, 254, 7, 255, B02 named the 7 and becomes 1, its
            // place among the kept ones. A target past the list becomes 0, the song's start.
            if (c.effect == 2) c.param = c.param < order_count ? kept_index[c.param] : 0;
        }
    }
    return LoadOutcome::ok;
}

}  // namespace yolka
