// Damaged songs: cut short at every structure, header fields at their extremes, bytes flipped in
// pattern and instrument headers. Each ends in a clean null or in a song that keeps every rule of
// the records, stays within the loader's allocation bound, and then plays ten seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mixer.h"
#include "playback_reset.h"
#include "replay.h"
#include "song_bytes.h"
#include "song_invariants.h"
#include "songwriter/xm.h"
#include "xm_loader.h"

namespace {

using xmwriter::Layout;
using xmwriter::Loop;
using xmwriter::Sample;
using xmwriter::Song;

// 10 * 44100 output frames.
constexpr int ten_seconds = 441000;

// Plays `frames` output frames the way the output engine does, tick by tick; false when the mix
// ever held a value that is not finite.
bool play(Module& m, int frames) {
    // Playback state must be reset before the first tick; the loop below relies on samples_to_tick
    // and tick_callback.
    yolka::reset_playback(m);
    static float mix[2 * 1024];
    int done = 0;
    bool finite = true;
    while (done < frames) {
        // The countdown has run out, so the song's tick runs first and the next stretch of frames
        // is mixed with the state it leaves.
        if (m.samples_to_tick <= 0) {
            m.tick_callback(&m);
            m.samples_to_tick = m.samples_per_tick;
            if (m.samples_to_tick <= 0) return false;  // a tick must take time
        }
        // A run ends at the next tick, at the last wanted frame or at the buffer's end, whichever
        // comes first. With 2000 frames to the tick and plenty still wanted, the runs are 1024 and
        // then 976, with no tick between them.
        const int run = std::min({m.samples_to_tick, frames - done, 1024});
        // The buffer is static and still holds the run before, so it is cleared ahead of each mix.
        std::memset(mix, 0, sizeof mix);
        yolka::mix_voices(mix, run);
        // Once false, the flag stays false, so one bad value early in the song is still reported
        // at the end.
        for (int k = 0; k < 2 * run; ++k) finite = finite && std::isfinite(mix[k]);
        m.samples_to_tick -= run;
        done += run;
    }
    return finite;
}

// Loads the bytes; a song that loads must keep every rule, stay within the allocation bound and
// play ten seconds. Returns whether it loaded.
bool load_and_play(std::vector<uint8_t> bytes, const std::string& what) {
    SCOPED_TRACE(what);
    // Read before the move below, after which the vector's size can no longer be relied on.
    const size_t size = bytes.size();
    const int64_t blocks_before = yolka::song_live_blocks;
    yolka::loader_allocated_bytes = 0;
    Module* m = song_bytes::load(std::move(bytes));
    EXPECT_LE(yolka::loader_allocated_bytes, song_invariants::allocation_bound(size));
    // A refused song must also give back whatever it had allocated on the way to the failure.
    if (!m) {
        EXPECT_EQ(yolka::song_live_blocks, blocks_before);
        return false;
    }
    const auto broken = song_invariants::violations(*m);
    EXPECT_TRUE(broken.empty()) << song_invariants::describe(broken);
    // A song with broken records is reported but not played, since playback relies on those rules
    // and could crash the whole test run.
    if (broken.empty()) {
        EXPECT_TRUE(play(*m, ten_seconds));
    }
    module_free(m);
    EXPECT_EQ(yolka::song_live_blocks, blocks_before);
    return true;
}

// The factor 37 is odd, so k * 37 % 64 visits all 64 steps before it repeats. Values run from
// -amplitude to 31/32 of amplitude: with amplitude 100, frame 0 is -100 and frame 1 is 5 * 100 /
// 32 = 15.
std::vector<int16_t> wave(int frames, int amplitude) {
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k)
        v[static_cast<size_t>(k)] = static_cast<int16_t>((k * 37 % 64 - 32) * amplitude / 32);
    return v;
}

// A small song that uses every structure: several patterns, envelopes, every loop and width.
Song written_song() {
    Song song;
    song.channel_count = 6;
    song.orders = {0, 1, 2, 1};
    song.restart_position = 1;
    for (int p = 0; p < 3; ++p) {
        // The patterns get 16, 24 and 32 rows, so no two share a length.
        auto& pat = song.add_pattern(static_cast<uint16_t>(16 + p * 8));
        for (int r = 0; r < pat.rows; ++r)
            for (int c = 0; c < 6; ++c)
                if ((r + c + p) % 4 == 0)
                    pat.at(r, c) = {
                        static_cast<uint8_t>(1 + (r * 7 + c * 5) % 96),
                        static_cast<uint8_t>(1 + c % 3), static_cast<uint8_t>(c == 2 ? 0x30 : 0),
                        static_cast<uint8_t>((r + c) % 16), static_cast<uint8_t>(r * 13)};
    }
    for (int i = 0; i < 3; ++i) {
        auto& ins = song.add_instrument();
        ins.volume_envelope.points = {{0, 64}, {8, 20}, {20, 40}, {40, 0}};
        // Gives 1, 3 and 5 for the three instruments: envelope on, on with sustain, and on with
        // loop.
        ins.volume_envelope.flags = static_cast<uint8_t>(1 + 2 * (i % 2) + 4 * (i / 2));
        ins.volume_envelope.sustain = 1;
        ins.volume_envelope.loop_start = 1;
        ins.volume_envelope.loop_end = 2;
        ins.panning_envelope.points = {{0, 0}, {10, 64}};
        ins.panning_envelope.flags = 1;
        ins.vibrato_depth = 6;
        ins.vibrato_rate = 20;
        ins.fadeout = 0x200;
        // Neighbouring notes take different samples, so the notes in the patterns reach all three
        // of an instrument's samples.
        for (int n = 0; n < 96; ++n) ins.sample_map[n] = static_cast<uint8_t>(n % 3);
        // Both loops end inside their samples, at frame 250 of 300 and 120 of 200, so the
        // undamaged song needs no repair. The third sample has no loop.
        ins.samples.push_back(
            Sample::from_frames8(wave(300, 100)).with_loop(Loop::forward, 50, 200));
        ins.samples.push_back(
            Sample::from_frames16(wave(200, 20000)).with_loop(Loop::ping_pong, 20, 100));
        ins.samples.push_back(Sample::from_frames16(wave(150, 9000)));
    }
    return song;
}

struct Source {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The written song always comes first; the first corpus song joins it when there is a corpus.
// Without one, the tests still run on the written song alone.
std::vector<Source> sources() {
    std::vector<Source> list{{"written", xmwriter::write_xm(written_song())}};
    const auto songs = song_bytes::corpus_songs();
    if (!songs.empty())
        list.push_back({songs.front().filename().string(), song_bytes::read_file(songs.front())});
    return list;
}

TEST(DamagedInput, IntactSourcesPlay) {
    for (const Source& s : sources()) EXPECT_TRUE(load_and_play(s.bytes, s.name));
}

TEST(DamagedInput, CutAtEveryStructureAndInsideSampleData) {
    for (const Source& s : sources()) {
        const song_invariants::Walk walk = song_invariants::walk(s.bytes);
        ASSERT_EQ(walk.end, s.bytes.size()) << s.name;
        // Starts from each structure boundary, then adds a point past the middle of each sample's
        // data. For 400 bytes of 16-bit data that is byte 201, which also splits a frame in two.
        std::vector<size_t> cuts = walk.boundaries;
        for (size_t i = 0; i < walk.sample_data_starts.size(); ++i)
            cuts.push_back(walk.sample_data_starts[i] + walk.sample_bytes[i] / 2 + 1);
        // Loops over a copy, because push_back on the vector being walked could invalidate its
        // iterators. A cut at 0 gets no lower neighbour, as size_t would wrap to a huge value.
        for (size_t cut : std::vector<size_t>(cuts)) {
            if (cut > 0) cuts.push_back(cut - 1);
            cuts.push_back(cut + 1);
        }
        std::sort(cuts.begin(), cuts.end());
        // Neighbours of close boundaries coincide. unique drops only adjacent duplicates, so the
        // sort has to come first.
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        // Counts the cuts that loaded. The expected count below comes from the same list: a file
        // of 16 bytes must fail, one of 17 must load.
        int loaded = 0;
        for (size_t cut : cuts) {
            if (cut >= s.bytes.size()) continue;
            const std::vector<uint8_t> part(s.bytes.begin(),
                                            s.bytes.begin() + static_cast<long>(cut));
            loaded += load_and_play(part, s.name + " cut at " + std::to_string(cut));
        }
        // Only cuts inside the signature fail: every later cut still gives a song.
        EXPECT_EQ(loaded, static_cast<int>(std::count_if(
                              cuts.begin(), cuts.end(),
                              [&](size_t c) { return c >= 17 && c < s.bytes.size(); })))
            << s.name;
    }
}

TEST(DamagedInput, HeaderFieldsAtTheirExtremes) {
    struct Field {
        size_t offset;
        int width;
    };
    const std::vector<Field> fields{{60, 4}, {64, 2}, {66, 2}, {68, 2}, {70, 2},
                                    {72, 2}, {74, 2}, {76, 2}, {78, 2}};
    const std::vector<uint32_t> values{0,      1,      0x7F,       0x100,     0x7FFF,
                                       0x8000, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
    for (const Source& s : sources()) {
        for (const Field& f : fields) {
            for (uint32_t v : values) {
                // A wider value would be truncated by the cast and only repeat a smaller one:
                // 0x7FFFFFFF would be written as 0xFFFF.
                if (f.width == 2 && v > 0xFFFF) continue;
                std::vector<uint8_t> b = s.bytes;
                if (f.width == 2)
                    xmwriter::put_u16(b, f.offset, static_cast<uint16_t>(v));
                else
                    xmwriter::put_u32(b, f.offset, v);
                // The result is ignored, since either outcome is allowed here; the checks that
                // matter are inside load_and_play.
                load_and_play(
                    b, s.name + " field " + std::to_string(f.offset) + " = " + std::to_string(v));
            }
        }
    }
}

// Uses only the written song, because the writer's Layout tells where each structure starts. The
// damage goes into the second of three patterns and instruments, so intact ones stand on both
// sides of it.
TEST(DamagedInput, StructureFieldsAtTheirExtremes) {
    Layout layout;
    const std::vector<uint8_t> bytes = xmwriter::write_xm(written_song(), &layout);
    struct Field {
        std::string name;
        size_t offset;
        int width;
    };
    std::vector<Field> fields;
    const size_t p = layout.pattern_headers[1];
    fields.push_back({"pattern header length", p, 4});
    fields.push_back({"pattern rows", p + 5, 2});
    fields.push_back({"pattern packed size", p + 7, 2});
    const size_t i = layout.instrument_headers[1];
    fields.push_back({"instrument size", i, 4});
    fields.push_back({"sample count", i + 27, 2});
    fields.push_back({"sample header size", i + 29, 4});
    // These are the one-byte fields that end just before the 16-bit fadeout at 239.
    for (size_t k = 225; k <= 238; ++k)
        fields.push_back({"instrument byte " + std::to_string(k), i + k, 1});
    // A point is a 16-bit tick and a 16-bit value, so point 2, counted from 0, starts 8 bytes in.
    // It normally holds tick 20; a small value such as 1 puts it before point 1 at tick 8, out of
    // order.
    fields.push_back({"volume point 2 tick", i + 129 + 8, 2});
    fields.push_back({"volume point 2 value", i + 129 + 10, 2});
    fields.push_back({"fadeout", i + 239, 2});
    for (size_t j = 0; j < 3; ++j) {
        const size_t h = layout.sample_headers[1][j];
        const std::string n = "sample " + std::to_string(j) + " ";
        fields.push_back({n + "length", h, 4});
        fields.push_back({n + "loop start", h + 4, 4});
        fields.push_back({n + "loop length", h + 8, 4});
        for (size_t k = 12; k <= 16; ++k)
            fields.push_back({n + "byte " + std::to_string(k), h + k, 1});
    }
    // For the sample type byte, 0x10, 0x11 and 0x13 set the 16-bit flag with different loop bits.
    // 0x80000001 and 0xFFFFFFFF turn negative if a length is read as signed.
    const std::vector<uint32_t> values{0,      1,      2,          0x10,       0x11,
                                       0x13,   0x7F,   0x80,       0xFF,       0x101,
                                       0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000001, 0xFFFFFFFF};
    for (const Field& f : fields) {
        for (uint32_t v : values) {
            if ((f.width == 1 && v > 0xFF) || (f.width == 2 && v > 0xFFFF)) continue;
            std::vector<uint8_t> b = bytes;
            // Exactly one of the three writes applies, and each case starts from a fresh copy, so
            // damage never adds up.
            if (f.width == 1) xmwriter::put_u8(b, f.offset, static_cast<uint8_t>(v));
            if (f.width == 2) xmwriter::put_u16(b, f.offset, static_cast<uint16_t>(v));
            if (f.width == 4) xmwriter::put_u32(b, f.offset, v);
            load_and_play(b, f.name + " = " + std::to_string(v));
        }
    }
}

TEST(DamagedInput, RandomFlipsInPatternAndInstrumentHeaders) {
    // The seed is fixed and mt19937's sequence is set by the standard, so a failing trial number
    // can be run again with the same flips.
    std::mt19937 random(20261231);
    for (const Source& s : sources()) {
        const song_invariants::Walk walk = song_invariants::walk(s.bytes);
        // The header regions: the song header, pattern headers, instrument and sample headers.
        std::vector<std::pair<size_t, size_t>> regions{{17, 336}};
        // Regions are half-open. The first starts at 17 to keep the signature whole, as a flip
        // there would only test the refusal. The others are capped at 263 bytes, so a long
        // structure adds its beginning and not its whole body.
        for (size_t k = 0; k + 1 < walk.boundaries.size(); ++k) {
            const size_t a = walk.boundaries[k];
            const size_t b = std::min(walk.boundaries[k + 1], a + 263);
            // An empty region would make the remainder below a division by zero.
            if (b > a) regions.push_back({a, b});
        }
        std::erase_if(regions, [&](const auto& r) {
            // Sample data is not a header: leave it out.
            for (size_t j = 0; j < walk.sample_data_starts.size(); ++j)
                if (r.first == walk.sample_data_starts[j]) return true;
            return r.second > s.bytes.size();
        });
        for (int trial = 0; trial < 60; ++trial) {
            std::vector<uint8_t> b = s.bytes;
            // Trials cycle through one to four flips. Two flips may hit the same bit and cancel
            // out, which does no harm here.
            const int flips = 1 + trial % 4;
            for (int f = 0; f < flips; ++f) {
                const auto& r = regions[random() % regions.size()];
                const size_t at = r.first + random() % (r.second - r.first);
                b[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            }
            load_and_play(b, s.name + " flip trial " + std::to_string(trial));
        }
    }
}

}  // namespace
