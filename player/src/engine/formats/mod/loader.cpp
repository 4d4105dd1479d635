/*
 * Recognises Amiga-style module files and turns them into the player's in-memory song. Two
 * detectors look only at the file's head: one matches the four-byte tag after the order table, the
 * other judges an untagged 15-sample file by whether its fields make sense. Both describe the file
 * as a ModForm, and the loader takes its channel count, sample count and pattern pairing from
 * that. It then fills the module in file order, since the sample data's position depends on how
 * many patterns are stored before it.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "file_reader.h"
#include "format.h"
#include "mod_loader.h"
#include "mod_periods.h"

namespace yolka {

namespace {

constexpr int rows_per_pattern = 64;
constexpr int max_mod_patterns = 128;  // order entries 0..127 name them

// No constructor runs here: the records start as whatever song_alloc returned, and a null result
// is passed on for the caller to test.
template <typename T>
T* alloc_records(size_t count) {
    return static_cast<T*>(song_alloc(count * sizeof(T)));
}

// Big-endian 16-bit read: bytes 0x01 0xAC give 428.
uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// A fixed-width text field: up to its first zero byte, without trailing spaces.
template <size_t N>
void copy_text(char (&out)[N], const uint8_t* field, size_t width) {
    // Stopping at N - 1 leaves room for the terminator even when the field is full and has no zero
    // byte of its own.
    size_t length = 0;
    while (length < width && length < N - 1 && field[length] != 0) ++length;
    while (length > 0 && field[length - 1] == ' ') --length;
    std::memcpy(out, field, length);
    out[length] = '\0';
}

// Zero bytes pass wherever they stand, so both padded and empty names are accepted.
bool printable_text(const uint8_t* field, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        if (field[i] == 0) continue;
        if (field[i] < 32 || field[i] > 126) return false;
    }
    return true;
}

struct SampleHeader {
    uint32_t length, loop_start, loop_length;  // bytes
    int8_t finetune;                           // -8..7
    uint8_t volume;
};

// Decodes one 30-byte record: a 22-byte name, then length, finetune, volume, loop start and loop
// length. Lengths are stored in 16-bit words, so doubling gives bytes, up to 131070. The finetune
// is a signed nibble: 15 becomes -1.
SampleHeader sample_header(const uint8_t* p) {
    SampleHeader h{};
    h.length = be16(p + 22) * 2u;
    h.finetune = static_cast<int8_t>((p[24] & 0x0F) >= 8 ? (p[24] & 0x0F) - 16 : (p[24] & 0x0F));
    h.volume = std::min<uint8_t>(p[25], 64);
    h.loop_start = be16(p + 26) * 2u;
    h.loop_length = be16(p + 28) * 2u;
    return h;
}

// The highest pattern number in all 128 order entries, plus one: trackers save every pattern up
// to it, whether the song plays it or not.
int stored_patterns(const uint8_t* orders) {
    int highest = 0;
    for (int i = 0; i < 128; ++i) highest = std::max<int>(highest, orders[i]);
    return highest + 1;
}

// One stored cell as the loader keeps it: the period as the nearest note, the sample number, the
// effect and its parameter. No volume column.
NoteCell cell_of(const uint8_t* b) {
    // The sample number is split over two bytes around the period. Bytes 11 AC 2C 20 (hex) give
    // period 0x1AC = 428, sample 0x12 = 18, effect C and parameter 0x20.
    NoteCell c{};
    const int period = (b[0] & 0x0F) << 8 | b[1];
    c.note = period == 0 ? 0 : mod_note_of_period(period);
    const int sample = (b[0] & 0xF0) | (b[2] >> 4);
    c.instrument = static_cast<uint8_t>(sample);
    c.effect = b[2] & 0x0F;
    c.param = b[3];
    return c;
}

}  // namespace

// Needs at least 1084 bytes at head. The digits in a tag are the channel count: "6CHN" gives 6,
// "12CH" gives 12.
ModForm mod_tagged_form(const uint8_t* head) {
    const uint8_t* t = head + 1080;
    auto tag = [t](const char* s) { return std::memcmp(t, s, 4) == 0; };
    ModForm f;
    if (tag("M.K.") || tag("M!K!")) {
        f.channels = 4;
        f.tracker = "ProTracker";
    } else if (tag("M&K!") || tag("N.T.")) {
        f.channels = 4;
        f.tracker = "NoiseTracker";
    } else if (tag("FLT4")) {
        f.channels = 4;
        f.tracker = "StarTrekker";
    } else if (tag("FLT8")) {
        f.channels = 8;
        f.flt8 = true;
        f.tracker = "StarTrekker";
    } else if (tag("OCTA")) {
        f.channels = 8;
        f.tracker = "OctaMED";
    } else if (tag("OKTA")) {
        f.channels = 8;
        f.tracker = "Oktalyzer";
    } else if (tag("CD81")) {
        f.channels = 8;
        f.tracker = "Falcon";
    } else if (tag("CD61")) {
        f.channels = 6;
        f.tracker = "Falcon";
    } else if (digit(t[0]) && t[1] == 'C' && t[2] == 'H' && t[3] == 'N') {
        f.channels = t[0] - '0';
        f.tracker = "FastTracker";
    } else if (digit(t[0]) && digit(t[1]) && t[2] == 'C' && (t[3] == 'H' || t[3] == 'N')) {
        f.channels = (t[0] - '0') * 10 + (t[1] - '0');
        f.tracker = "FastTracker";
    } else if (t[0] == 'T' && t[1] == 'D' && t[2] == 'Z' && digit(t[3])) {
        f.channels = t[3] - '0';
        f.tracker = "TakeTracker";
    }
    // A count outside 1..channel_limit becomes 0, which mod_load refuses. Its pattern buffer is
    // sized by channel_limit, so this check also keeps a pattern read within it.
    if (f.channels < 1 || f.channels > channel_limit) f.channels = 0;
    return f;
}

// With no tag to match, every field has to be plausible. The header is 600 bytes: a 20-byte title,
// 15 records of 30, the song length, the restart byte and 128 orders. One pattern of 64 rows, 4
// channels and 4 bytes a cell adds 1024.
ModForm mod_soundtracker_form(const uint8_t* head, int64_t file_size) {
    ModForm none;
    if (file_size < 600 + 1024) return none;
    if (!printable_text(head, 20)) return none;
    int64_t sample_bytes = 0;
    bool any_sample = false;
    for (int i = 0; i < 15; ++i) {
        const uint8_t* p = head + 20 + i * 30;
        if (!printable_text(p, 22)) return none;
        const SampleHeader h = sample_header(p);
        // Soundtracker had no finetune, no volume above 64 and samples of at most 32 KB.
        if (p[24] != 0 || p[25] > 64 || h.length > 65536) return none;
        sample_bytes += h.length;
        any_sample = any_sample || h.length > 0;
    }
    const uint8_t song_length = head[470];
    if (song_length == 0 || song_length > 128 || !any_sample) return none;
    const uint8_t* orders = head + 472;
    for (int i = 0; i < 128; ++i) {
        if (orders[i] >= 64) return none;
    }
    // The patterns must be there; the sample data may be cut short.
    const int64_t patterns = stored_patterns(orders);
    if (file_size < 600 + patterns * 1024) return none;
    // Up to 64 KB beyond the declared samples is tolerated; a longer file is taken for something
    // else.
    if (file_size > 600 + patterns * 1024 + sample_bytes + 65536) return none;
    ModForm f;
    f.channels = 4;
    f.samples = 15;
    f.tracker = "Soundtracker";
    return f;
}

// A form without channels is refused before the module is touched. Each allocation is attached to
// the module before anything else can fail, so after no_memory the module holds the part built so
// far. text may be null when no names are wanted.
LoadOutcome mod_load(Module& module, FileStream* stream, const ModForm& form, SongText* text) {
    if (form.channels <= 0) return LoadOutcome::not_xm;
    Reader in(stream);
    uint8_t head[mod_header_bytes] = {};
    in.read(head, form.samples == 15 ? 600 : static_cast<int64_t>(mod_header_bytes));
    // The song length follows the sample records, then the restart byte and the orders: offset 470
    // for 15 samples, 950 for 31.
    const size_t table = 20 + static_cast<size_t>(form.samples) * 30;
    const uint8_t* orders = head + table + 2;

    if (text != nullptr) {
        copy_text(text->title, head, 20);
        std::memcpy(text->tracker, form.tracker, std::strlen(form.tracker) + 1);
    }

    // The channel count decides before the sample count, whatever tracker the tag named.
    module.format = form.channels != 4   ? &mod_fasttracker_format
                    : form.samples == 15 ? &mod_soundtracker_format
                                         : &mod_protracker_format;
    module.initial_global_volume = 64;
    module.flags = 0;  // the Amiga period table
    module.default_speed = 6;
    module.default_bpm = 125;
    module.channel_count = static_cast<int16_t>(form.channels);
    module.song_length = static_cast<int16_t>(std::clamp<int>(head[table], 1, 128));
    // The restart byte means a position only in a few trackers' files, and only when inside the
    // song; ProTracker wrote 0x7F there and restarts at the first order.
    const int restart = head[table + 1];
    module.restart_position =
        static_cast<int16_t>(form.channels != 4 && restart < module.song_length ? restart : 0);

    // StarTrekker's 8 channels: each order entry names a pair of stored 4-channel patterns.
    int stored = stored_patterns(orders);
    // Halving turns a stored pattern number into a pair number: entry 6 becomes pattern 3, built
    // from stored patterns 6 and 7.
    for (int i = 0; i < 128; ++i) module.order_table[i] = form.flt8 ? orders[i] / 2 : orders[i];
    const int file_channels = form.flt8 ? 4 : form.channels;
    const int patterns = form.flt8 ? (stored + 1) / 2 : stored;
    // Rounded up to whole pairs, because the sample data starts after both halves: a highest entry
    // of 6 means 8 stored patterns. This count isn't capped like pattern_count, so the sample
    // offset still skips every stored pattern.
    if (form.flt8) stored = patterns * 2;
    module.pattern_count = std::min(patterns, max_mod_patterns);
    module.pattern_slots = module.pattern_count;
    module.patterns = alloc_records<Pattern>(static_cast<size_t>(module.pattern_slots));
    if (module.patterns == nullptr) return LoadOutcome::no_memory;

    const int64_t pattern_bytes = static_cast<int64_t>(rows_per_pattern) * file_channels * 4;
    const int64_t patterns_at = form.samples == 15 ? 600 : static_cast<int64_t>(mod_header_bytes);
    uint8_t raw[rows_per_pattern * channel_limit * 4];
    for (int p = 0; p < module.pattern_count; ++p) {
        Pattern& pattern = module.patterns[p];
        pattern.row_count = rows_per_pattern;
        pattern.cells = alloc_records<NoteCell>(static_cast<size_t>(rows_per_pattern) *
                                                static_cast<size_t>(form.channels));
        if (pattern.cells == nullptr) return LoadOutcome::no_memory;
        const int parts = form.flt8 ? 2 : 1;
        for (int part = 0; part < parts; ++part) {
            const int stored_index = p * parts + part;
            // Cleared for each read, so a cut file can't repeat the previous pattern's rows.
            std::memset(raw, 0, sizeof raw);
            in.seek(patterns_at + stored_index * pattern_bytes);
            in.read(raw, pattern_bytes);  // past the end reads as empty cells
            for (int r = 0; r < rows_per_pattern; ++r) {
                for (int c = 0; c < file_channels; ++c) {
                    const uint8_t* b = raw + (static_cast<size_t>(r) * file_channels + c) * 4;
                    // The second half of a pair lands in channels 4..7: row 2, part 1, channel 3
                    // goes to cell 2 * 8 + 4 + 3 = 23.
                    pattern.cells[r * form.channels + part * 4 + c] = cell_of(b);
                }
            }
        }
    }

    module.instrument_count = static_cast<int16_t>(form.samples);
    module.instruments = alloc_records<Instrument>(static_cast<size_t>(form.samples));
    if (module.instruments == nullptr) return LoadOutcome::no_memory;
    int64_t offset = patterns_at + static_cast<int64_t>(stored) * pattern_bytes;
    for (int i = 0; i < form.samples; ++i) {
        const uint8_t* p = head + 20 + i * 30;
        Instrument& ins = module.instruments[i];
        ins.sample_count = 1;
        // Every slot gets the shared empty sample first, so none is left unset; slot 0 is replaced
        // below.
        for (Sample*& slot : ins.samples) slot = &empty_sample;
        if (text != nullptr) {
            copy_text(text->instruments[i], p, 22);
            copy_text(text->samples[i][0], p, 22);
        }
        const SampleHeader h = sample_header(p);
        Sample* s = alloc_records<Sample>(1);
        if (s == nullptr) return LoadOutcome::no_memory;
        ins.samples[0] = s;
        s->volume = h.volume;
        s->finetune = static_cast<int8_t>(h.finetune * 16);
        s->pan = 128;
        s->bits = 16;
        // A cut file keeps the sample data that is there.
        const int64_t available = std::max<int64_t>(in.size() - offset, 0);
        s->length = static_cast<uint32_t>(std::min<int64_t>(h.length, available));
        uint32_t loop_start = h.loop_start;
        const uint32_t loop_length = h.loop_length;
        // Soundtracker stored the loop start in bytes: halve one that only fits that way.
        if (form.samples == 15 && loop_length > 2 && loop_start + loop_length > h.length &&
            loop_start / 2 + loop_length <= h.length) {
            // sample_header doubled the value, so halving restores the stored one. With length
            // 8000 and loop length 4000, a start read as 6000 overruns, but 3000 fits.
            loop_start /= 2;
        }
        // A loop length of one word (2 bytes) means no loop. A loop starting beyond the data that
        // is present is dropped too.
        if (loop_length > 2 && loop_start < s->length) {
            s->loop_mode = 2;
            s->loop_start = loop_start;
            s->loop_length = std::min(loop_length, s->length - loop_start);
            // Nothing past the loop ever plays.
            s->length = s->loop_start + s->loop_length;
        } else {
            s->loop_mode = 1;
            s->loop_start = 0;
            s->loop_length = s->length;
        }
        if (s->length > 0) {
            s->data = static_cast<int16_t*>(song_alloc(static_cast<size_t>(s->length) * 2 + 16));
            if (s->data == nullptr) return LoadOutcome::no_memory;
            in.seek(offset);
            // The 8-bit data is read into the upper half of the 16-bit buffer and widened in place
            // from the front. Step k writes bytes 2k and 2k + 1 and reads byte length + k, so it
            // never overwrites an unread byte; the last step reads its byte before writing over
            // it.
            auto* bytes = reinterpret_cast<int8_t*>(s->data) + s->length;
            if (module.sample_loader != nullptr) {
                module.sample_loader(bytes, s->length, 8, i, 0);
            } else {
                in.read(bytes, s->length);
            }
            for (uint32_t k = 0; k < s->length; ++k) {
                s->data[k] = static_cast<int16_t>(bytes[k] * 256);
            }
            // Repeats the loop's first value just past its end, for a reader that looks one sample
            // ahead. The 16 spare bytes of the allocation hold it.
            if (s->loop_mode == 2) s->data[s->loop_start + s->loop_length] = s->data[s->loop_start];
        }
        // Advances by the header's length, not s->length, which may have been trimmed to the
        // loop's end while the file still stores the whole sample.
        offset += h.length;
    }
    return LoadOutcome::ok;
}

}  // namespace yolka
