// Checks of what every loaded song must hold, and an independent walk over a well-formed XM file's
// structures, for tests that load real or damaged songs.
#ifndef YOLKA_TESTS_SONG_INVARIANTS_H
#define YOLKA_TESTS_SONG_INVARIANTS_H

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "player/player.h"
#include "replay.h"

namespace song_invariants {

// Every rule of the song records that playback relies on; returns the ones broken.
inline std::vector<std::string> violations(const Module& m) {
    std::vector<std::string> out;
    // Checks carry on after a failure, so one broken count could produce a message for each cell
    // or frame; only the first 20 are kept.
    auto fail = [&](const std::string& where, const std::string& what) {
        if (out.size() < 20) out.push_back(where + ": " + what);
    };
    if (m.song_length < 1 || m.song_length > 256) fail("song", "song_length");
    if (m.restart_position < 0 || m.restart_position >= m.song_length) fail("song", "restart");
    if (m.channel_count < 0 || m.channel_count > 32) fail("song", "channel_count");
    if (m.default_speed < 1 || m.default_bpm < 1) fail("song", "tempo");
    if (m.initial_global_volume != 64) fail("song", "global volume");
    if (m.tick_callback != yolka::module_tick) fail("song", "tick_callback");
    // One more than the largest pattern number in the order list: orders {0, 3} give 4, so
    // pattern_count must be 4 even though patterns 1 and 2 are not played.
    int32_t highest = 0;
    // A song_length above 256 has been reported but not corrected, so the second bound keeps the
    // read to the first 256 orders.
    for (int i = 0; i < m.song_length && i < 256; ++i)
        highest = std::max<int32_t>(highest, m.order_table[i] + 1);
    if (m.pattern_count != highest) fail("song", "pattern_count");
    if (m.pattern_slots < m.pattern_count || m.pattern_slots > 256) fail("song", "pattern_slots");
    if (!m.patterns) fail("song", "patterns");
    // Runs over pattern_slots rather than pattern_count, so records past the highest ordered
    // pattern must hold up too.
    for (int p = 0; m.patterns && p < m.pattern_slots; ++p) {
        const Pattern& pat = m.patterns[p];
        const std::string where = "pattern " + std::to_string(p);
        if (pat.row_count < 1 || pat.row_count > 256) fail(where, "row_count");
        if (!pat.cells) {
            fail(where, "cells");
            continue;
        }
        // The product is taken in 64 bits because a row_count already reported as out of range is
        // still used here.
        for (int64_t c = 0; c < static_cast<int64_t>(pat.row_count) * m.channel_count; ++c) {
            if (pat.cells[c].instrument > 128) fail(where, "instrument above 128");
            // 97 is the key-off note as an XM file stores it; a loaded cell must no longer carry
            // that value.
            if (pat.cells[c].note == 97) fail(where, "key off left as 97");
        }
    }
    if (m.instrument_count < 0 || m.instrument_count > 128) fail("song", "instrument_count");
    if (m.instrument_count > 0 && !m.instruments) fail("song", "instruments");
    // Shared by the whole instrument loop, so a record that appears twice is caught within one
    // instrument and across two.
    std::set<const Sample*> owned;
    for (int i = 0; m.instruments && i < m.instrument_count; ++i) {
        const Instrument& ins = m.instruments[i];
        const std::string where = "instrument " + std::to_string(i);
        if (ins.sample_count < 0 || ins.sample_count > 16) fail(where, "sample_count");
        // The volume and panning envelopes obey the same rules, so both go through this one check
        // with their own fields.
        const auto envelope = [&](const char* name, const EnvelopePoint* points, int count,
                                  int sustain, int loop_start, int loop_end, int flags) {
            const std::string w = where + " " + name;
            if (count > 12) fail(w, "point count");
            if (count < 2 && flags != 0) fail(w, "flags without points");
            // The indexes count from 0: with 2 points only 0 and 1 pass. An envelope without
            // points skips this check, but the one above demands that its flags be 0.
            if (count > 0 && (sustain >= count || loop_start >= count || loop_end >= count))
                fail(w, "index past the points");
            // Looks at 20 stored points whatever the count says. Values stay within 64 throughout,
            // points from 12 on must be zero, and ticks may repeat but not fall among the points
            // in use.
            for (int k = 0; k < 20; ++k) {
                if (points[k].value > 64) fail(w, "value");
                if (k >= 12 && (points[k].value != 0 || points[k].tick != 0)) fail(w, "point 12+");
                if (k > 0 && k < count && points[k].tick < points[k - 1].tick) fail(w, "ticks");
            }
        };
        envelope("volume", ins.volume_envelope, ins.volume_point_count, ins.volume_sustain,
                 ins.volume_loop_start, ins.volume_loop_end, ins.volume_flags);
        envelope("panning", ins.panning_envelope, ins.panning_point_count, ins.panning_sustain,
                 ins.panning_loop_start, ins.panning_loop_end, ins.panning_flags);
        // The loaded fadeout is twice the stored one, so an odd value means the doubling was
        // missed.
        if (ins.fadeout % 2 != 0) fail(where, "fadeout not doubled");
        for (int j = 0; j < 16; ++j) {
            const Sample* s = ins.samples[j];
            const std::string sw = where + " sample " + std::to_string(j);
            if (!s) {
                fail(sw, "null slot");
                continue;
            }
            // Slots past sample_count must name the shared empty_sample, never null, so a lookup
            // through them still reaches a record.
            if (j >= ins.sample_count) {
                if (s != &empty_sample) fail(sw, "unowned slot");
                continue;
            }
            // insert gives false in its second member when the address is already in the set. Two
            // owners of one record would each try to release it.
            if (s == &empty_sample || !owned.insert(s).second) fail(sw, "not a distinct record");
            // An owned record may have no frames, but then it has neither data nor a loop length,
            // and the frame checks below do not apply.
            if (s->length == 0) {
                if (s->data || s->loop_length != 0) fail(sw, "empty sample");
                continue;
            }
            if (s->bits != 16) fail(sw, "bits");
            if (s->loop_mode != 1 && s->loop_mode != 2 && s->loop_mode != 4) fail(sw, "loop_mode");
            if (s->loop_length == 0) fail(sw, "loop_length 0");
            if (s->loop_mode == 1 && (s->loop_start != 0 || s->loop_length != s->length))
                fail(sw, "no-loop fields");
            // Added in 64 bits: a start of 0xFFFFFFFF with a length of 2 would wrap to 1 in 32
            // bits and pass the test below.
            const uint64_t end = static_cast<uint64_t>(s->loop_start) + s->loop_length;
            // Leaves this sample here, since the checks below index the data with `end` and would
            // read outside it.
            if (end > s->length) {
                fail(sw, "loop past the end");
                continue;
            }
            if (!s->data) {
                fail(sw, "data");
                continue;
            }
            // The frame just after the loop depends on the mode: mode 2 repeats the loop's first
            // frame there, mode 4 its last. When the loop reaches the end of the sample, that
            // frame lies in the extra room behind the data.
            if (s->loop_mode == 2 && s->data[end] != s->data[s->loop_start]) fail(sw, "guard");
            if (s->loop_mode == 4 && s->data[end] != s->data[end - 1]) fail(sw, "guard");
            // The data has 8 frames of room after its length, zero except for a loop's guard
            // frame. With length 100 and a loop ending at 100, data[100] may hold the guard while
            // 101 to 107 must be 0.
            for (uint32_t k = s->length; k < s->length + 8; ++k)
                if (s->data[k] != 0 && !(k == end && s->loop_mode != 1))
                    fail(sw, "room after the end not zero");
        }
    }
    // Many slots point at this one record, so a write through any of them would show up in the
    // others. It is compared byte by byte to notice a change in any field.
    const auto* e = reinterpret_cast<const uint8_t*>(&empty_sample);
    for (size_t k = 0; k < sizeof(Sample); ++k)
        if (e[k] != 0) fail("empty_sample", "not all zero");
    return out;
}

// Joins the messages one to a line for a test's failure output; no violations give an empty
// string.
inline std::string describe(const std::vector<std::string>& v) {
    std::ostringstream s;
    for (const auto& line : v) s << line << "\n";
    return s.str();
}

// Offsets of a well-formed file's structures, found through the stored sizes.
struct Walk {
    std::vector<size_t> boundaries;  // the start of every structure, and the end
    std::vector<size_t> sample_data_starts;
    std::vector<uint32_t> sample_bytes;  // stored data length of each sample, in file order
    std::vector<uint8_t> sample_types;
    size_t end = 0;
};

inline Walk walk(const std::vector<uint8_t>& b) {
    // A read that would pass the end gives 0 instead, so counts and sizes missing from a short
    // file add no further steps.
    auto u16 = [&](size_t at) -> uint32_t {
        return at + 1 < b.size() ? b[at] | b[at + 1] << 8 : 0;
    };
    auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
    Walk w;
    // The header size stored at 60 counts from its own position, so 60 is added to reach the first
    // pattern.
    size_t at = 60 + u32(60);
    w.boundaries = {0, 17, 60, 64, 80, at};
    for (uint32_t p = 0, n = u16(70); p < n; ++p) {
        // The packed size sits in the last two bytes of the pattern header, which is stepped over
        // as 9 bytes. An empty pattern has size 0 and its two boundaries coincide.
        const size_t packed = u16(at + 7);
        at += 9;
        w.boundaries.push_back(at);
        at += packed;
        w.boundaries.push_back(at);
    }
    for (uint32_t i = 0, n = u16(72); i < n; ++i) {
        const size_t start = at;
        const uint32_t samples = u16(at + 27);
        w.boundaries.push_back(at + 27);
        // Only an instrument with samples has the longer header: the 96-byte note map starts at
        // 33, the envelope points at 129, and the fields after them at 225.
        if (samples > 0) w.boundaries.insert(w.boundaries.end(), {at + 33, at + 129, at + 225});
        // The step uses the stored header size, counted from the instrument's start, rather than
        // the offsets above.
        at = start + u32(start);
        w.boundaries.push_back(at);
        std::vector<uint32_t> lengths;
        // The 40-byte headers of an instrument's samples stand together before the first sample's
        // data, so the lengths are kept for a second pass.
        for (uint32_t j = 0; j < samples; ++j) {
            lengths.push_back(u32(at));
            w.sample_bytes.push_back(u32(at));
            w.sample_types.push_back(at + 14 < b.size() ? b[at + 14] : 0);
            at += 40;
            w.boundaries.push_back(at);
        }
        for (uint32_t len : lengths) {
            w.sample_data_starts.push_back(at);
            at += len;
            w.boundaries.push_back(at);
        }
    }
    w.end = at;
    return w;
}

// What the loader may allocate for a file of `file_size` bytes: twice the file (sample frames
// widen 8-bit data) plus the fixed caps: 256 patterns of 256 rows of 32 cells, and 128
// instruments of 16 samples.
inline size_t allocation_bound(size_t file_size) {
    // A cell takes 5 bytes, so the patterns alone account for 10,485,760 bytes. The other terms
    // cover 16 bytes per pattern record, 64 per sample record, and 4096 to spare.
    constexpr size_t fixed_cap = 256 * 256 * 32 * 5 + 256 * 16 +
                                 128 * (sizeof(Instrument) + 16 * 64) + sizeof(Module) + 4096;
    return 2 * file_size + fixed_cap;
}

}  // namespace song_invariants

#endif
