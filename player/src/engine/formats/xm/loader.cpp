#include "xm_loader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "channels.h"
#include "file_reader.h"
#include "pattern_cells.h"

namespace yolka {

namespace {

constexpr char signature[] = "Extended Module: ";
constexpr int64_t file_header_fields = 60;

template <typename T>
T* alloc_records(size_t count) {
    return static_cast<T*>(song_alloc(count * sizeof(T)));
}

// A fixed-width text field (into `out` only when texts are wanted at all).
template <size_t N>
void read_text(Reader& in, char (&out)[N], SongText* text_wanted) {
    if (text_wanted == nullptr) {
        in.skip(N - 1);
        return;
    }
    char field[N] = {};
    in.read(field, N - 1);
    size_t length = std::strlen(field);
    while (length > 0 && field[length - 1] == ' ') --length;
    std::memcpy(out, field, length);
    out[length] = '\0';
}

bool load_pattern(Reader& in, Pattern& pattern, int file_channels, int channels, bool keep) {
    in.skip(5);  // header length and packing type: the header is always these 9 bytes
    const int rows = in.u16();
    const int packed_size = in.u16();

    // Rows a tracker cannot have written are clamped: 0 rows get the length of a missing
    // pattern, and rows past the 256th are read but dropped.
    const int kept_rows = rows == 0 ? 64 : std::min(rows, max_rows);
    const bool has_cells = packed_size != 0 && file_channels != 0 && !in.at_end();
    if (keep) {
        pattern.row_count = kept_rows;
        pattern.cells = has_cells
                            ? alloc_records<NoteCell>(static_cast<size_t>(kept_rows) * channels)
                            : empty_pattern_cells;
        if (!pattern.cells) return false;
    }
    if (!has_cells) return true;
    unpack_pattern_cells(in, rows, file_channels, keep ? pattern.cells : nullptr, kept_rows,
                         channels);
    return true;
}

// Point counts, indices, values and ticks that playback can use without leaving the 20 points
// or overflowing its 16.16 arithmetic.
void mend_envelope(EnvelopePoint* points, uint8_t& count, uint8_t& sustain, uint8_t& loop_start,
                   uint8_t& loop_end, uint8_t& flags) {
    count = std::min<uint8_t>(count, max_envelope_points);
    for (int i = 0; i < max_envelope_points; ++i)
        points[i].value = std::min<uint16_t>(points[i].value, 64);
    // A point that lies before its predecessor is never reached and leaves the value drifting
    // without end; holding it at its predecessor's tick makes that segment flat instead.
    for (int i = 1; i < count; ++i) points[i].tick = std::max(points[i].tick, points[i - 1].tick);
    const uint8_t last = count > 0 ? count - 1 : 0;
    sustain = std::min(sustain, last);
    loop_start = std::min(loop_start, last);
    loop_end = std::min(loop_end, last);
    if (count < 2) flags = 0;
}

void read_envelope(Reader& in, EnvelopePoint* points) {
    for (int i = 0; i < max_envelope_points; ++i) {
        points[i].tick = in.u16();
        points[i].value = in.u16();
    }
}

void read_instrument_body(Reader& in, Instrument& ins) {
    in.skip(4);  // sample header size: headers are always 40 bytes
    in.read(ins.sample_map, sizeof ins.sample_map);
    read_envelope(in, ins.volume_envelope);
    read_envelope(in, ins.panning_envelope);
    uint8_t b[14];
    in.read(b, sizeof b);
    ins.volume_point_count = b[0];
    ins.panning_point_count = b[1];
    ins.volume_sustain = b[2];
    ins.volume_loop_start = b[3];
    ins.volume_loop_end = b[4];
    ins.panning_sustain = b[5];
    ins.panning_loop_start = b[6];
    ins.panning_loop_end = b[7];
    ins.volume_flags = b[8];
    ins.panning_flags = b[9];
    ins.vibrato_type = b[10];
    ins.vibrato_sweep = b[11];
    ins.vibrato_depth = b[12];
    ins.vibrato_rate = b[13];
    ins.fadeout = static_cast<uint16_t>(in.u16() << 1);
    mend_envelope(ins.volume_envelope, ins.volume_point_count, ins.volume_sustain,
                  ins.volume_loop_start, ins.volume_loop_end, ins.volume_flags);
    mend_envelope(ins.panning_envelope, ins.panning_point_count, ins.panning_sustain,
                  ins.panning_loop_start, ins.panning_loop_end, ins.panning_flags);
}

// Reads one 40-byte sample header; returns the stored data length in bytes.
uint32_t read_sample_header(Reader& in, Sample& s, SongText* text, int instrument, int slot) {
    const uint32_t stored_bytes = in.u32();
    s.length = stored_bytes;
    s.loop_start = in.u32();
    s.loop_length = in.u32();
    s.volume = in.u8();
    s.finetune = static_cast<int8_t>(in.u8());
    const uint8_t type = in.u8();
    s.loop_mode = 1;
    s.bits = 8;
    if (type & 0x01) s.loop_mode = 2;
    if (type & 0x02) s.loop_mode = 4;
    if (type & 0x10) s.bits = 16;
    if (s.loop_mode == 1) {
        s.loop_start = 0;
        s.loop_length = s.length;
    }
    if (s.bits == 16) {
        s.length /= 2;
        s.loop_start /= 2;
        s.loop_length /= 2;
    }
    if (s.loop_length == 0) {
        s.loop_start = 0;
        s.loop_length = s.length;
        s.loop_mode = 1;
    }
    s.pan = in.u8();
    s.relative_note = static_cast<int8_t>(in.u8());
    in.skip(1);
    char unused[23];
    read_text(in, text != nullptr ? text->samples[instrument][slot] : unused, text);
    return stored_bytes;
}

// Keeps the sample to the frames the file really holds and its loop inside them.
void fit_sample(Sample& s, int64_t available_bytes) {
    const int64_t frames = std::max<int64_t>(available_bytes, 0) / (s.bits == 16 ? 2 : 1);
    s.length = static_cast<uint32_t>(std::min<int64_t>(s.length, frames));
    if (s.loop_mode == 1 || s.loop_start >= s.length) {
        s.loop_mode = 1;
        s.loop_start = 0;
        s.loop_length = s.length;
    } else {
        s.loop_length = std::min(s.loop_length, s.length - s.loop_start);
    }
}

bool load_sample_data(Reader& in, Module& module, Sample& s, int instrument, int slot) {
    const size_t bytes = static_cast<size_t>(s.length) * 2 + 16;
    s.data = static_cast<int16_t*>(song_alloc(bytes));
    if (!s.data) return false;
    const uint32_t byte_count = s.length * (s.bits / 8);
    if (!module.sample_loader && s.bits == 8) {
        // The file's 8-bit deltas go to the buffer's upper half; summing them from the bottom up
        // then writes each 16-bit frame only over deltas already summed.
        uint8_t* deltas = reinterpret_cast<uint8_t*>(s.data) + s.length;
        in.read(deltas, byte_count);
        uint8_t sum = 0;
        for (uint32_t k = 0; k < s.length; ++k) {
            sum = static_cast<uint8_t>(sum + deltas[k]);
            s.data[k] = static_cast<int16_t>(static_cast<uint16_t>(sum << 8));
        }
        s.bits = 16;
    } else {
        if (module.sample_loader) {
            module.sample_loader(s.data, byte_count, s.bits, instrument, slot);
        } else {
            in.read(s.data, byte_count);
        }
        if (s.bits == 8) {
            // Widen in place from the top down: frame k's two bytes never overlap an unread byte.
            const auto* raw = reinterpret_cast<const int8_t*>(s.data);
            for (int64_t k = static_cast<int64_t>(s.length) - 1; k >= 0; --k)
                s.data[k] = static_cast<int16_t>(raw[k] * 256);
            s.bits = 16;
        } else if constexpr (std::endian::native == std::endian::big) {
            for (uint32_t k = 0; k < s.length; ++k)
                s.data[k] = static_cast<int16_t>(static_cast<uint16_t>(s.data[k]) << 8 |
                                                 static_cast<uint16_t>(s.data[k]) >> 8);
        }
        if (!module.sample_loader) {
            uint16_t sum = 0;
            for (uint32_t k = 0; k < s.length; ++k) {
                sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(s.data[k]));
                s.data[k] = static_cast<int16_t>(sum);
            }
        }
    }
    const uint32_t end = s.loop_start + s.loop_length;
    if (s.loop_mode == 4) s.data[end] = s.data[end - 1];
    if (s.loop_mode == 2) s.data[end] = s.data[s.loop_start];
    return true;
}

enum class Outcome { ok, too_many_samples, no_memory };

Outcome load_instrument(Reader& in, Module& module, Instrument& ins, int index, SongText* text) {
    const int64_t start = in.position();
    const uint32_t header_size = in.u32();
    char unused[23];
    read_text(in, text != nullptr ? text->instruments[index] : unused, text);
    in.skip(1);
    const int count = in.u16();
    if (count > 16) return Outcome::too_many_samples;
    ins.sample_count = count;
    for (Sample*& slot : ins.samples) slot = &empty_sample;
    if (count == 0) {
        in.seek(start + header_size);
        return Outcome::ok;
    }
    read_instrument_body(in, ins);
    in.seek(start + header_size);

    uint32_t stored_bytes[16];
    for (int j = 0; j < count; ++j) {
        ins.samples[j] = alloc_records<Sample>(1);
        if (!ins.samples[j]) {
            ins.sample_count = j;
            return Outcome::no_memory;
        }
        stored_bytes[j] = read_sample_header(in, *ins.samples[j], text, index, j);
    }

    // Each sample's data starts where the stored byte lengths put it; a 16-bit sample of odd
    // byte length loses its last byte to the halving but the next one still starts after it.
    int64_t offset = in.position();
    for (int j = 0; j < count; ++j) {
        Sample& s = *ins.samples[j];
        fit_sample(s, in.size() - offset);
        if (s.length > 0) {
            in.seek(offset);
            if (!load_sample_data(in, module, s, index, j)) return Outcome::no_memory;
        }
        offset += stored_bytes[j];
    }
    in.seek(offset);
    return Outcome::ok;
}

}  // namespace

LoadOutcome xm_load(Module& module, FileStream* stream, SongText* text) {
    Reader in(stream);
    char magic[17];
    in.read(magic, sizeof magic);
    if (std::memcmp(magic, signature, sizeof magic) != 0) return LoadOutcome::not_xm;
    if (text != nullptr) {
        read_text(in, text->title, text);
        in.skip(1);  // 0x1A
        read_text(in, text->tracker, text);
    }

    module.initial_global_volume = 64;

    in.seek(file_header_fields);
    const uint32_t header_size = in.u32();
    const int song_length = in.u16();
    const int restart = in.u16();
    const int file_channels = in.u16();
    const int file_patterns = in.u16();
    const int file_instruments = in.u16();
    const uint16_t flags = in.u16();
    const int speed = in.u16();
    const int bpm = in.u16();
    in.read(module.order_table, sizeof module.order_table);

    // A song of no orders plays its first order entry; a restart outside the song restarts it.
    module.song_length = static_cast<int16_t>(std::clamp(song_length, 1, max_song_length));
    module.restart_position = static_cast<int16_t>(restart < module.song_length ? restart : 0);
    // Channels past the 32 that the replay holds are read and dropped.
    module.channel_count = static_cast<int16_t>(std::min(file_channels, channel_limit));
    module.instrument_count = static_cast<int16_t>(std::min(file_instruments, max_instruments));
    module.flags = flags;
    module.default_speed =
        static_cast<int16_t>(speed == 0 ? default_speed_fallback : std::min(speed, 255));
    module.default_bpm =
        static_cast<int16_t>(bpm == 0 ? default_bpm_fallback : std::min(bpm, max_default_bpm));

    in.seek(file_header_fields + header_size);

    module.pattern_count = 0;
    for (int i = 0; i < module.song_length; ++i)
        module.pattern_count = std::max<int32_t>(module.pattern_count, module.order_table[i] + 1);
    const int kept_patterns = std::min(file_patterns, max_pattern_slots);
    module.pattern_slots = std::max(kept_patterns, module.pattern_count);
    module.patterns = alloc_records<Pattern>(static_cast<size_t>(module.pattern_slots));
    if (!module.patterns) return LoadOutcome::no_memory;

    for (int i = 0; i < file_patterns; ++i) {
        const bool keep = i < kept_patterns;
        if (!keep && in.at_end()) break;  // nothing more to skip over
        Pattern scratch{};
        Pattern& pattern = keep ? module.patterns[i] : scratch;
        if (!load_pattern(in, pattern, file_channels, module.channel_count, keep))
            return LoadOutcome::no_memory;
    }
    for (int i = kept_patterns; i < module.pattern_count; ++i) {
        module.patterns[i].row_count = 64;
        module.patterns[i].cells =
            alloc_records<NoteCell>(static_cast<size_t>(64) * module.channel_count);
        if (!module.patterns[i].cells) return LoadOutcome::no_memory;
    }

    if (module.instrument_count <= 0) return LoadOutcome::ok;
    module.instruments = alloc_records<Instrument>(static_cast<size_t>(module.instrument_count));
    if (!module.instruments) return LoadOutcome::no_memory;
    for (int i = 0; i < module.instrument_count; ++i) {
        switch (load_instrument(in, module, module.instruments[i], i, text)) {
            case Outcome::ok:
                break;
            case Outcome::too_many_samples:
                return LoadOutcome::unplayable;
            case Outcome::no_memory:
                return LoadOutcome::no_memory;
        }
    }
    return LoadOutcome::ok;
}

}  // namespace yolka
