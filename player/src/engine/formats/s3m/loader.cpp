#include <algorithm>
#include <cstring>

#include "file_reader.h"
#include "s3m_loader.h"
#include "s3m_rules.h"
#include "short_text.h"

namespace yolka {

namespace {

constexpr int64_t header_size = 0x60;
constexpr int rows_per_pattern = 64;
constexpr int file_channels = 32;
constexpr uint8_t order_skip = 254;
constexpr uint8_t order_end = 255;
constexpr uint32_t default_c2spd = 8363;

// A rate of 0 plays as the usual middle C; rates below 1024 Hz play at 1024.
uint32_t kept_rate(uint32_t c2spd) {
    return c2spd == 0 ? default_c2spd : std::clamp<uint32_t>(c2spd, 1024, 0xFFFFF);
}

template <typename T>
T* alloc_records(size_t count) {
    return static_cast<T*>(song_alloc(count * sizeof(T)));
}

// A text field of `width` bytes at `offset`, cut to what `out` holds, without trailing spaces.
template <size_t N>
void read_text(Reader& in, int64_t offset, size_t width, char (&out)[N]) {
    char field[64] = {};
    in.seek(offset);
    in.read(field, static_cast<int64_t>(std::min(width, sizeof field - 1)));
    size_t length = std::min(std::strlen(field), N - 1);
    while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\0')) --length;
    std::memcpy(out, field, length);
    out[length] = '\0';
}

// The tracker that wrote the song, from the header's Cwt/v: the high nibble names it, the rest
// is its version in BCD.
void tracker_name(uint16_t cwt, char (&out)[21]) {
    const int major = (cwt >> 8) & 0x0F;
    const int minor = cwt & 0xFF;
    const char* names[] = {"ScreamTracker", "Imago Orpheus", "Impulse Tracker", "Schism Tracker",
                           "OpenMPT"};
    switch (cwt >> 12) {
        case 4:
            ShortText(out).text(names[3]);
            break;
        case 1:
        case 2:
        case 3:
        case 5:
            ShortText(out)
                .text(names[(cwt >> 12) - 1])
                .text(" ")
                .number(major, 16, 1, true)
                .text(".")
                .number(minor, 16, 2, true);
            break;
        default:
            out[0] = '\0';
            break;
    }
}

// A track's starting panning (0..255, 255 fully right) from its channel setting and the
// default-pan table, ScreamTracker's 0..15 scaled.
int32_t pan_of(uint8_t setting, uint8_t table_entry, bool has_table, bool stereo) {
    if (!stereo) return 128;
    int32_t pan = setting < 8 ? 0x3 : 0xC;
    if (has_table && (table_entry & 0x20) != 0) pan = table_entry & 0x0F;
    return s3m_pan(pan);
}

// Reads one stored sample channel as signed 16-bit frames into `out`.
// One read for all the frames, widened in place: each frame's bytes are read before its 16-bit
// value is written over them (8-bit bytes wait in the buffer's upper half).
void read_frames(Reader& in, int16_t* out, uint32_t frames, bool sixteen, bool unsigned_data) {
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    if (sixteen) {
        in.read(bytes, int64_t{frames} * 2);
        const unsigned flip = unsigned_data ? 0x8000 : 0;
        for (uint32_t k = 0; k < frames; ++k) {
            out[k] = static_cast<int16_t>((bytes[2 * k] | bytes[2 * k + 1] << 8) ^ flip);
        }
    } else {
        const uint8_t* raw = bytes + frames;
        in.read(bytes + frames, frames);
        const uint8_t flip = unsigned_data ? 0x80 : 0;
        for (uint32_t k = 0; k < frames; ++k) {
            out[k] = static_cast<int16_t>(static_cast<int8_t>(raw[k] ^ flip) * 256);
        }
    }
}

// ModPlug's 4-bit ADPCM: 16 signed deltas, then a nibble a frame (the low one first), each
// adding its delta to a running byte that is the frame, signed whatever the song's samples are.
void read_adpcm(Reader& in, int16_t* out, uint32_t frames) {
    int8_t deltas[16];
    in.read(deltas, sizeof deltas);
    uint8_t packed[256];
    uint8_t sum = 0;
    for (uint32_t k = 0; k < frames; ++k) {
        const uint32_t byte = k / 2;
        if (k % (2 * sizeof packed) == 0) {
            in.read(packed, std::min<int64_t>(sizeof packed, (frames + 1) / 2 - byte));
        }
        const uint8_t both = packed[byte % sizeof packed];
        sum = static_cast<uint8_t>(sum + deltas[(k & 1) == 0 ? both & 15 : both >> 4]);
        out[k] = static_cast<int16_t>(static_cast<int8_t>(sum) * 256);
    }
}

enum class InstrumentOutcome { pcm, silent, no_memory };

InstrumentOutcome load_instrument(Reader& in, Module& module, Instrument& ins, int64_t at,
                                  bool unsigned_data) {
    for (Sample*& slot : ins.samples) slot = &empty_sample;
    in.seek(at);
    const uint8_t type = in.u8();
    if (type >= 2 && type <= 7 && at < in.size()) {
        // An AdLib instrument sounds nothing here, but its volume counts: beside a tone
        // portamento its number gives the PCM note sliding on that volume.
        auto* s = alloc_records<Sample>(1);
        if (s == nullptr) return InstrumentOutcome::no_memory;
        ins.samples[0] = s;
        ins.sample_count = 1;
        in.seek(at + 0x1C);
        s->volume = std::min<uint8_t>(in.u8(), 64);
        in.seek(at + 0x20);
        const uint32_t c2spd = in.u32();
        s->pan = 128;
        s->bits = 16;
        s->loop_mode = 1;
        s->base_rate = kept_rate(c2spd);
        return InstrumentOutcome::silent;
    }
    if (type != 1 || at >= in.size()) return InstrumentOutcome::silent;
    in.seek(at + 0x0D);
    const uint32_t high = in.u8();
    const uint32_t data_at = ((high << 16) | in.u16()) * 16;
    uint32_t length = in.u32();
    const uint32_t loop_start = in.u32();
    const uint32_t loop_end = in.u32();
    const uint8_t volume = in.u8();
    in.skip(1);
    const uint8_t pack = in.u8();
    const uint8_t flags = in.u8();
    const uint32_t c2spd = in.u32();

    auto* s = alloc_records<Sample>(1);
    if (s == nullptr) return InstrumentOutcome::no_memory;
    ins.samples[0] = s;
    ins.sample_count = 1;
    s->volume = std::min<uint8_t>(volume, 64);
    s->pan = 128;
    s->bits = 16;
    s->loop_mode = 1;
    s->base_rate = kept_rate(c2spd);
    // A packing byte of 4 is ModPlug's ADPCM (8-bit, one channel only); the other values (1
    // was meant for an ADPCM no released tracker wrote) mark plain data, as the other players
    // read it.
    const bool sixteen = (flags & 4) != 0;
    const bool stereo = (flags & 2) != 0;
    const bool adpcm = pack == 4;
    if (adpcm && (sixteen || stereo)) return InstrumentOutcome::silent;

    // Only the frames the file holds, both halves of a stereo sample included.
    const int64_t frame_bytes = (sixteen ? 2 : 1) * (stereo ? 2 : 1);
    const int64_t bytes = std::max<int64_t>(in.size() - data_at, 0);
    const int64_t available = adpcm ? std::max<int64_t>(bytes - 16, 0) * 2 : bytes / frame_bytes;
    length = static_cast<uint32_t>(std::min<int64_t>(length, available));
    if (length == 0) return InstrumentOutcome::pcm;

    s->data = static_cast<int16_t*>(song_alloc(static_cast<size_t>(length) * 2 + 16));
    if (s->data == nullptr) return InstrumentOutcome::no_memory;
    s->length = length;
    in.seek(data_at);
    if (module.sample_loader != nullptr) {
        module.sample_loader(s->data, length * 2, 16,
                             static_cast<int32_t>(&ins - module.instruments), 0);
    } else if (adpcm) {
        read_adpcm(in, s->data, length);
    } else {
        read_frames(in, s->data, length, sixteen, unsigned_data);
        if (stereo) {
            // One voice plays both halves: the right half is mixed into the left.
            int16_t right[1024];
            for (uint32_t k = 0; k < length; k += 1024) {
                const uint32_t n = std::min<uint32_t>(1024, length - k);
                read_frames(in, right, n, sixteen, unsigned_data);
                for (uint32_t j = 0; j < n; ++j) {
                    s->data[k + j] = static_cast<int16_t>((s->data[k + j] + right[j]) / 2);
                }
            }
        }
    }

    const uint32_t end = std::min(loop_end, length);
    if ((flags & 1) != 0 && loop_start < end) {
        s->loop_mode = 2;
        s->loop_start = loop_start;
        s->loop_length = end - loop_start;
        s->data[end] = s->data[loop_start];  // the guard frame after the loop
    } else {
        s->loop_start = 0;
        s->loop_length = length;
    }
    return InstrumentOutcome::pcm;
}

// One packed pattern into `cells` (64 rows x module.channel_count), reading on to its 64th row
// or the file's end: a stored length shorter than the data does not cut the pattern, as the
// trackers read it. Cells of disabled channels and of tracks past the song's are dropped.
void unpack_pattern(Reader& in, int64_t at, NoteCell* cells, int tracks,
                    const bool (&enabled)[file_channels]) {
    in.seek(at);
    in.u16();  // the packed length
    const int64_t end = in.size();
    int row = 0;
    while (row < rows_per_pattern && in.position() < end) {
        const uint8_t what = in.u8();
        if (what == 0) {
            ++row;
            continue;
        }
        const int channel = what & 31;
        NoteCell cell{};
        if ((what & 0x20) != 0) {
            const uint8_t note = in.u8();
            const uint8_t instrument = in.u8();
            if (note == 254) {
                cell.note = s3m_note_cut;
            } else if (note < 0xA0 && (note & 0x0F) < 12) {
                cell.note = static_cast<uint8_t>((note >> 4) * 12 + (note & 0x0F) + 1);
            }
            cell.instrument = instrument <= max_instruments ? instrument : 0;
        }
        if ((what & 0x40) != 0) {
            const uint8_t volume = in.u8();
            if (volume <= 64) cell.volume = static_cast<uint8_t>(s3m_volume_base + volume);
            // Values past 64 play as 64 in ScreamTracker's own.
            if (volume > 64 && volume != 255) cell.volume = s3m_volume_base + 64;
        }
        if ((what & 0x80) != 0) {
            cell.effect = in.u8();
            cell.param = in.u8();
            if (cell.effect > 26) cell.effect = 0;
        }
        if (channel < tracks && enabled[channel]) {
            cells[static_cast<size_t>(row) * tracks + channel] = cell;
        }
    }
}

}  // namespace

bool is_s3m(const uint8_t* head, size_t size) {
    return size >= 0x30 && std::memcmp(head + 0x2C, "SCRM", 4) == 0;
}

LoadOutcome s3m_load(Module& module, FileStream* stream, SongText* text) {
    Reader in(stream);
    uint8_t head[header_size] = {};
    in.read(head, sizeof head);
    if (!is_s3m(head, static_cast<size_t>(std::min<int64_t>(in.size(), header_size))))
        return LoadOutcome::not_xm;
    const auto word = [&head](int at) {
        return static_cast<uint16_t>(head[at] | head[at + 1] << 8);
    };
    const int order_count = word(0x20);
    const int instrument_count = word(0x22);
    const int pattern_count = word(0x24);
    const uint16_t flags = word(0x26);
    const uint16_t cwt = word(0x28);
    const bool unsigned_data = word(0x2A) != 1;
    const bool stereo = (head[0x33] & 0x80) != 0;
    const bool has_pans = head[0x35] == 252;

    module.format = &s3m_format;
    // ScreamTracker 3.00 slid volumes on every tick, the row's first too.
    module.format_flags = static_cast<uint16_t>(flags | (cwt == 0x1300 ? s3m_fast_slides : 0));
    module.initial_global_volume = std::min<uint8_t>(head[0x30], 64);
    module.default_speed = static_cast<int16_t>(
        head[0x31] == 0 || head[0x31] == 255 ? default_speed_fallback : head[0x31]);
    module.default_bpm = static_cast<int16_t>(head[0x32] < 33 ? default_bpm_fallback : head[0x32]);

    // Tracks run up to the last channel in use; disabled ones (and AdLib ones, which are kept
    // for their cells but never sound) lie between.
    bool enabled[file_channels] = {};
    int tracks = 0;
    for (int c = 0; c < file_channels; ++c) {
        const uint8_t setting = head[0x40 + c];
        enabled[c] = setting < 32;
        if (enabled[c]) tracks = c + 1;
    }
    module.channel_count = static_cast<int16_t>(tracks);

    // The order list without its skip markers, up to the end marker; jumps name positions in
    // the stored list, so each stored position remembers where it went.
    uint8_t stored_orders[256] = {};
    in.seek(header_size);
    in.read(stored_orders, std::min(order_count, 256));
    int length = 0;
    int highest = -1;
    uint8_t position_of[256] = {};
    for (int i = 0; i < std::min(order_count, 256); ++i) {
        position_of[i] = static_cast<uint8_t>(std::min(length, 255));
        const uint8_t entry = stored_orders[i];
        if (entry == order_end) break;
        if (entry == order_skip) continue;
        module.order_table[length++] = entry;
        highest = std::max<int>(highest, entry);
    }
    for (int i = 0; i < 256; ++i) {
        if (i >= order_count || stored_orders[i] == order_end) position_of[i] = 255;
    }
    if (length == 0) {
        module.order_table[0] = 0;
        length = 1;
        highest = std::max(highest, 0);
    }
    module.song_length = static_cast<int16_t>(length);
    module.restart_position = 0;

    const int64_t pointers = header_size + order_count;
    const int kept_instruments = std::min(instrument_count, max_instruments);
    const int kept_patterns = std::min(pattern_count, max_pattern_slots);

    // Default panning.
    in.seek(pointers + 2 * static_cast<int64_t>(instrument_count + pattern_count));
    uint8_t pan_table[file_channels] = {};
    if (has_pans) in.read(pan_table, sizeof pan_table);
    for (int c = 0; c < file_channels; ++c) {
        module.track_pans[c] =
            static_cast<uint8_t>(pan_of(head[0x40 + c] & 0x7F, pan_table[c], has_pans, stereo));
    }

    if (text != nullptr) {
        read_text(in, 0, 28, text->title);
        tracker_name(cwt, text->tracker);
    }

    // Patterns: those the order list names past the stored ones are empty.
    module.pattern_count = highest + 1;
    module.pattern_slots = std::max(kept_patterns, module.pattern_count);
    module.patterns = alloc_records<Pattern>(static_cast<size_t>(module.pattern_slots));
    if (module.patterns == nullptr) return LoadOutcome::no_memory;
    for (int p = 0; p < module.pattern_slots; ++p) {
        Pattern& pattern = module.patterns[p];
        pattern.row_count = rows_per_pattern;
        pattern.cells = empty_pattern_cells;
        if (p >= kept_patterns || tracks == 0) continue;
        in.seek(pointers + 2 * static_cast<int64_t>(instrument_count + p));
        const int64_t at = static_cast<int64_t>(in.u16()) * 16;
        if (at == 0 || at >= in.size()) continue;
        pattern.cells = alloc_records<NoteCell>(static_cast<size_t>(rows_per_pattern) * tracks);
        if (pattern.cells == nullptr) return LoadOutcome::no_memory;
        unpack_pattern(in, at, pattern.cells, tracks, enabled);
    }

    // Jumps name stored order positions: turn them into positions of the list as kept.
    for (int p = 0; p < kept_patterns; ++p) {
        Pattern& pattern = module.patterns[p];
        if (pattern.cells == empty_pattern_cells) continue;
        for (int i = 0; i < rows_per_pattern * tracks; ++i) {
            NoteCell& cell = pattern.cells[i];
            if (cell.effect == s3m_jump) cell.param = position_of[cell.param];
        }
    }

    module.instrument_count = static_cast<int16_t>(kept_instruments);
    if (kept_instruments == 0) return LoadOutcome::ok;
    module.instruments = alloc_records<Instrument>(static_cast<size_t>(kept_instruments));
    if (module.instruments == nullptr) return LoadOutcome::no_memory;
    int adlib = 0;
    for (int i = 0; i < kept_instruments; ++i) {
        in.seek(pointers + 2 * static_cast<int64_t>(i));
        const int64_t at = static_cast<int64_t>(in.u16()) * 16;
        Instrument& ins = module.instruments[i];
        switch (load_instrument(in, module, ins, at, unsigned_data)) {
            case InstrumentOutcome::no_memory:
                return LoadOutcome::no_memory;
            case InstrumentOutcome::pcm:
            case InstrumentOutcome::silent:
                break;
        }
        in.seek(at);
        const uint8_t type = in.u8();
        if (type >= 2 && type <= 7) ++adlib;
        if (text != nullptr) read_text(in, at + 0x30, 28, text->instruments[i]);
    }
    module.adlib_instruments = static_cast<int16_t>(adlib);
    return LoadOutcome::ok;
}

}  // namespace yolka
