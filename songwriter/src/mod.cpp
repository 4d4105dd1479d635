/*
 * Writes a ProTracker-style MOD file, with either 31 sample slots and a tag or the older 15-slot
 * form without one. write_mod fills a fixed-size header in place, then appends pattern cells and
 * sample bytes. The format stores no offsets, so the order of these parts and the lengths in the
 * sample headers are all a reader has to find anything. Multi-byte fields are big-endian, and
 * sample lengths and loops are stored in 16-bit words while the description holds bytes.
 */
#include "songwriter/mod.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace modwriter {

namespace {

// Amiga periods, where a smaller number is a higher pitch. Each octave has its own table because
// the halves are not rounded alike: 339 goes to 170, but 381 goes to 190.
constexpr std::array<uint16_t, 12> octave_one = {856, 808, 762, 720, 678, 640,
                                                 604, 570, 538, 508, 480, 453};
constexpr std::array<uint16_t, 12> octave_three = {214, 202, 190, 180, 170, 160,
                                                   151, 143, 135, 127, 120, 113};
constexpr std::array<uint16_t, 12> octave_two = {428, 404, 381, 360, 339, 320,
                                                 302, 285, 269, 254, 240, 226};
constexpr std::array<uint16_t, 12> octave_four = {107, 101, 95, 90, 85, 80, 75, 71, 67, 63, 60, 56};

void put_u16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

}  // namespace

// Looks up names from C-0 to B-5. Octaves 1 to 4 come from the tables; 0 doubles octave 1 (C-0 is
// 1712) and 5 halves octave 4 (C-5 is 53). A name it can't read gives 0, which in a cell means no
// note.
uint16_t period(const std::string& note) {
    static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note.size() != 3 || note[2] < '0' || note[2] > '5') return 0;
    for (int i = 0; i < 12; ++i) {
        if (note.compare(0, 2, names[i]) != 0) continue;
        switch (note[2]) {
            case '0':
                return static_cast<uint16_t>(octave_one[i] * 2);
            case '1':
                return octave_one[i];
            case '2':
                return octave_two[i];
            case '3':
                return octave_three[i];
            case '4':
                return octave_four[i];
            default:
                return static_cast<uint16_t>(octave_four[i] / 2);
        }
    }
    return 0;
}

Sample Sample::square(std::string name, uint32_t period_bytes, uint32_t cycles, int8_t amplitude) {
    Sample s;
    s.name = std::move(name);
    for (uint32_t c = 0; c < cycles; ++c) {
        for (uint32_t i = 0; i < period_bytes; ++i) {
            s.data.push_back(i < period_bytes / 2 ? amplitude : static_cast<int8_t>(-amplitude));
        }
    }
    // Lengths are stored in words, so an odd byte count is padded. A period of 5 with one cycle
    // gives 2 high, 3 low and a zero, stored as 3 words; the loop includes the padding.
    if (s.data.size() % 2 != 0) s.data.push_back(0);
    s.loop_start = 0;
    s.loop_length = static_cast<uint32_t>(s.data.size());
    return s;
}

// Patterns are 64 rows, sized for the channel count held now; later changes to channels do not
// reach them.
Pattern& Song::add_pattern() {
    Pattern p;
    p.channels = channels;
    p.cells.resize(static_cast<size_t>(64) * static_cast<size_t>(channels));
    patterns.push_back(std::move(p));
    return patterns.back();
}

std::vector<uint8_t> write_mod(const Song& song) {
    const int sample_slots = song.fifteen_samples ? 15 : 31;
    // 20 title bytes, 30 per slot, 2 + 128 for the order table, and 4 for the tag in the 31-slot
    // form: 600 or 1084.
    const size_t header = song.fifteen_samples ? 600 : 1084;
    std::vector<uint8_t> out(header, 0);
    std::memcpy(out.data(), song.title.data(), std::min<size_t>(song.title.size(), 20));
    for (int i = 0; i < sample_slots; ++i) {
        const size_t at = 20 + static_cast<size_t>(i) * 30;
        // Slots with no sample stay all zero but keep their place.
        if (static_cast<size_t>(i) >= song.samples.size()) continue;
        const Sample& s = song.samples[static_cast<size_t>(i)];
        std::memcpy(out.data() + at, s.name.data(), std::min<size_t>(s.name.size(), 22));
        put_u16(out, at + 22, s.length_words.value_or(static_cast<uint16_t>(s.data.size() / 2)));
        // The signed finetune is kept as a 4-bit two's complement value, so -1 is stored as 15.
        out[at + 24] = s.finetune_byte.value_or(static_cast<uint8_t>(s.finetune & 0x0F));
        out[at + 25] = s.volume_byte.value_or(s.volume);
        // A loop of one word is how the format says there is no loop, so lengths up to 2 bytes are
        // written as start 0, length 1.
        const bool looped = s.loop_length > 2;
        put_u16(out, at + 26,
                s.loop_start_words.value_or(looped ? static_cast<uint16_t>(s.loop_start / 2) : 0));
        put_u16(
            out, at + 28,
            s.loop_length_words.value_or(looped ? static_cast<uint16_t>(s.loop_length / 2) : 1));
    }
    const size_t table = 20 + static_cast<size_t>(sample_slots) * 30;
    out[table] =
        song.song_length.value_or(static_cast<uint8_t>(std::min<size_t>(song.orders.size(), 128)));
    out[table + 1] = song.restart;
    std::vector<uint8_t> orders = song.orders;
    // The tail follows the played orders in the 128-byte table but is not counted in the song
    // length.
    orders.insert(orders.end(), song.order_tail.begin(), song.order_tail.end());
    for (size_t i = 0; i < 128 && i < orders.size(); ++i) out[table + 2 + i] = orders[i];
    if (!song.fifteen_samples) {
        std::memcpy(out.data() + 1080, song.tag.data(), std::min<size_t>(song.tag.size(), 4));
    }

    if (song.raw_patterns) {
        out.insert(out.end(), song.raw_patterns->begin(), song.raw_patterns->end());
    } else {
        for (const Pattern& p : song.patterns) {
            for (const Cell& c : p.cells) {
                // The sample number is split round the 12-bit period. Sample 17, period 428,
                // effect 0xC and parameter 0x20 give 0x11 0xAC 0x1C 0x20.
                out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
                out.push_back(static_cast<uint8_t>(c.period));
                out.push_back(static_cast<uint8_t>((c.sample << 4) | (c.effect & 0x0F)));
                out.push_back(c.param);
            }
        }
    }
    // Data must follow slot order, as a reader finds each sample by adding up the lengths before
    // it. Samples beyond the last slot have no header and are left out here too.
    for (int i = 0; i < sample_slots && static_cast<size_t>(i) < song.samples.size(); ++i) {
        const Sample& s = song.samples[static_cast<size_t>(i)];
        for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

}  // namespace modwriter
