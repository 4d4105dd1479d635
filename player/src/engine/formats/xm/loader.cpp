#include "xm_loader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "channels.h"
#include "file_reader.h"
#include "pattern_cells.h"
#include "short_text.h"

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

// Version 1.02's pattern header stores its rows, less one, in a byte: 8 bytes in all, not 9.
bool load_pattern(Reader& in, Pattern& pattern, int file_channels, int channels, bool keep,
                  bool byte_rows) {
    const int64_t start = in.position();
    const uint32_t header_length = in.u32();
    in.skip(1);  // packing type
    const int stored_rows = byte_rows ? in.u8() + 1 : in.u16();
    const int packed_size = in.u16();
    // The cells start where the stored length says, shorter than the fields or longer, as other
    // players read it; a length that reaches past the end of the file is not believed, and the
    // cells follow the fields.
    if (start + static_cast<int64_t>(header_length) <= in.size())
        in.seek(start + static_cast<int64_t>(header_length));

    // Rows a tracker cannot have written are clamped: 0 rows are read as 64, the length of a
    // missing pattern, and rows past the 256th are read but dropped.
    const int rows = stored_rows == 0 ? 64 : stored_rows;
    const int kept_rows = std::min(rows, max_rows);
    const bool has_cells = packed_size != 0 && file_channels != 0 && !in.at_end();
    if (keep) {
        pattern.row_count = kept_rows;
        pattern.cells = has_cells
                            ? alloc_records<NoteCell>(static_cast<size_t>(kept_rows) * channels)
                            : empty_pattern_cells;
        if (!pattern.cells) return false;
    }
    if (!has_cells) return true;
    // The packed size bounds the cells and places the next pattern, whatever the cells take.
    const int64_t data_end = in.position() + packed_size;
    unpack_pattern_cells(in, data_end, rows, file_channels, keep ? pattern.cells : nullptr,
                         kept_rows, channels);
    in.seek(data_end);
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
    // The sample header size: other players take every header as 40 bytes whatever it says.
    in.skip(4);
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

// Reads one 40-byte sample header; returns the length of its data in the file, in bytes.
// ModPlug marks its 4-bit ADPCM samples in the reserved byte: 16 deltas, then a nibble a frame.
uint32_t read_sample_header(Reader& in, Sample& s, bool& adpcm, char (&name)[23], SongText* text) {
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
    adpcm = in.u8() == 0xAD && s.bits == 8;
    read_text(in, name, text);
    if (adpcm) return static_cast<uint32_t>(16 + (static_cast<uint64_t>(stored_bytes) + 1) / 2);
    return stored_bytes;
}

// Keeps the sample to the frames the file really holds and its loop inside them.
void fit_sample(Sample& s, int64_t available_bytes, bool adpcm) {
    const int64_t bytes = std::max<int64_t>(available_bytes, 0);
    const int64_t frames = adpcm ? std::max<int64_t>(bytes - 16, 0) * 2 : bytes / (s.bits / 8);
    s.length = static_cast<uint32_t>(std::min<int64_t>(s.length, frames));
    if (s.loop_mode == 1 || s.loop_start >= s.length) {
        s.loop_mode = 1;
        s.loop_start = 0;
        s.loop_length = s.length;
    } else {
        s.loop_length = std::min(s.loop_length, s.length - s.loop_start);
    }
}

void decode_adpcm(Reader& in, Sample& s) {
    int8_t deltas[16];
    in.read(deltas, sizeof deltas);
    uint8_t sum = 0;
    uint8_t packed[256];
    for (uint32_t k = 0; k < s.length; k += 2) {
        const uint32_t byte = k / 2;
        if (byte % sizeof packed == 0)
            in.read(packed, std::min<int64_t>(sizeof packed, (s.length + 1) / 2 - byte));
        const uint8_t both = packed[byte % sizeof packed];
        sum = static_cast<uint8_t>(sum + deltas[both & 15]);
        s.data[k] = static_cast<int16_t>(static_cast<uint16_t>(sum << 8));
        if (k + 1 == s.length) break;
        sum = static_cast<uint8_t>(sum + deltas[both >> 4]);
        s.data[k + 1] = static_cast<int16_t>(static_cast<uint16_t>(sum << 8));
    }
    s.bits = 16;
}

bool load_sample_data(Reader& in, Module& module, Sample& s, bool adpcm, int instrument, int slot) {
    const size_t bytes = static_cast<size_t>(s.length) * 2 + 16;
    s.data = static_cast<int16_t*>(song_alloc(bytes));
    if (!s.data) return false;
    const uint32_t byte_count = s.length * (s.bits / 8);
    if (!module.sample_loader && adpcm) {
        decode_adpcm(in, s);
    } else if (!module.sample_loader && s.bits == 8) {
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

// Where an instrument's kept samples lie in its block of sample data, which follows its sample
// headers (version 1.04) or comes after all the patterns (1.02 and 1.03).
struct SampleData {
    int64_t offset[16];
    bool adpcm[16];
    int64_t total;  // the whole block, the samples not kept included
};

// An instrument of more than 16 samples (other trackers write them) keeps those its keyboard map
// reaches, 16 at most, in their order; the map then names them by their new slots.
int keep_reached_samples(Instrument& ins, int count, int (&kept_slot)[16]) {
    if (count <= 16) {
        for (int j = 0; j < count; ++j) kept_slot[j] = j;
        return count;
    }
    bool reached[256] = {};
    for (const uint8_t slot : ins.sample_map) reached[slot] = true;
    int new_slot[256];
    int kept = 0;
    for (int j = 0; j < count && j < 256; ++j) {
        new_slot[j] = -1;
        if (reached[j] && kept < 16) {
            new_slot[j] = kept;
            kept_slot[kept++] = j;
        }
    }
    for (uint8_t& slot : ins.sample_map) {
        slot = slot < count && new_slot[slot] >= 0 ? static_cast<uint8_t>(new_slot[slot]) : 255;
    }
    return kept;
}

// The instrument's header and its sample headers, leaving the position after them.
bool load_instrument_headers(Reader& in, Instrument& ins, int index, SongText* text,
                             SampleData& data) {
    const int64_t start = in.position();
    const uint32_t header_size = in.u32();
    char unused[23];
    read_text(in, text != nullptr ? text->instruments[index] : unused, text);
    in.skip(1);
    const int count = in.u16();
    data.total = 0;
    ins.sample_count = 0;
    for (Sample*& slot : ins.samples) slot = &empty_sample;
    if (count == 0) {
        in.seek(start + header_size);
        return true;
    }
    read_instrument_body(in, ins);
    in.seek(start + header_size);

    int kept_slot[16];
    const int kept = keep_reached_samples(ins, count, kept_slot);
    int next = 0;
    for (int j = 0; j < count; ++j) {
        const bool keep = next < kept && kept_slot[next] == j;
        Sample scratch{};
        if (keep) {
            ins.samples[next] = alloc_records<Sample>(1);
            if (!ins.samples[next]) return false;
            ins.sample_count = next + 1;
        }
        Sample& s = keep ? *ins.samples[next] : scratch;
        bool adpcm = false;
        const uint32_t bytes = read_sample_header(
            in, s, adpcm, keep && text != nullptr ? text->samples[index][next] : unused, text);
        if (keep) {
            data.offset[next] = data.total;
            data.adpcm[next] = adpcm;
            ++next;
        }
        data.total += bytes;
    }
    return true;
}

// The instrument's sample data, from `at` on. Each sample's data starts where the stored
// lengths put it; a 16-bit sample of odd byte length loses its last byte to the halving but the
// next one still starts after it.
bool load_instrument_data(Reader& in, Module& module, Instrument& ins, int index,
                          const SampleData& data, int64_t at) {
    for (int j = 0; j < ins.sample_count; ++j) {
        Sample& s = *ins.samples[j];
        const int64_t offset = at + data.offset[j];
        fit_sample(s, in.size() - offset, data.adpcm[j]);
        if (s.length > 0) {
            in.seek(offset);
            if (!load_sample_data(in, module, s, data.adpcm[j], index, j)) return false;
        }
    }
    in.seek(at + data.total);
    return true;
}

bool load_patterns(Reader& in, Module& module, int file_patterns, int file_channels,
                   bool byte_rows) {
    const int kept_patterns = std::min(file_patterns, max_pattern_slots);
    module.pattern_slots = std::max(kept_patterns, module.pattern_count);
    module.patterns = alloc_records<Pattern>(static_cast<size_t>(module.pattern_slots));
    if (!module.patterns) return false;
    for (int i = 0; i < file_patterns; ++i) {
        const bool keep = i < kept_patterns;
        if (!keep && in.at_end()) break;  // nothing more to skip over
        Pattern scratch{};
        Pattern& pattern = keep ? module.patterns[i] : scratch;
        if (!load_pattern(in, pattern, file_channels, module.channel_count, keep, byte_rows))
            return false;
    }
    for (int i = kept_patterns; i < module.pattern_count; ++i) {
        module.patterns[i].row_count = missing_pattern_rows;
        module.patterns[i].cells = missing_pattern_cells;
    }
    return true;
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

    in.seek(file_header_fields - 2);
    const uint16_t version = in.u16();
    // A file cut before its version loads as far as it goes, as other damage does.
    if (version < 0x0102 && in.size() >= file_header_fields) {
        if (text != nullptr) {
            ShortText(text->problem)
                .text("XM version ")
                .number(version >> 8, 16)
                .text(".")
                .number(version & 0xFF, 16, 2)
                .text(" is older than the player reads (1.02 on)");
        }
        return LoadOutcome::unreadable;
    }
    const bool old_layout = version < 0x0104;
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
    const int instruments = std::max<int>(module.instrument_count, 0);
    if (instruments > 0) {
        module.instruments = alloc_records<Instrument>(static_cast<size_t>(instruments));
        if (!module.instruments) return LoadOutcome::no_memory;
    }

    if (!old_layout) {
        if (!load_patterns(in, module, file_patterns, file_channels, false))
            return LoadOutcome::no_memory;
        for (int i = 0; i < instruments; ++i) {
            SampleData data;
            Instrument& ins = module.instruments[i];
            if (!load_instrument_headers(in, ins, i, text, data) ||
                !load_instrument_data(in, module, ins, i, data, in.position()))
                return LoadOutcome::no_memory;
        }
        return LoadOutcome::ok;
    }

    // Versions 1.02 and 1.03 store every instrument's headers first, then the patterns, then
    // the sample data of all the instruments in their order.
    std::unique_ptr<SampleData[]> data(new (std::nothrow) SampleData[std::max(instruments, 1)]);
    if (!data) return LoadOutcome::no_memory;
    for (int i = 0; i < instruments; ++i) {
        if (!load_instrument_headers(in, module.instruments[i], i, text, data[i]))
            return LoadOutcome::no_memory;
    }
    if (!load_patterns(in, module, file_patterns, file_channels, version == 0x0102))
        return LoadOutcome::no_memory;
    for (int i = 0; i < instruments; ++i) {
        if (!load_instrument_data(in, module, module.instruments[i], i, data[i], in.position()))
            return LoadOutcome::no_memory;
    }
    return LoadOutcome::ok;
}

}  // namespace yolka
