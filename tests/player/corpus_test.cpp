// Real songs written by other trackers load exactly as their files say, and into records that keep
// every rule playback relies on.
#include <gtest/gtest.h>

#include <memory>

#include "song_bytes.h"
#include "song_invariants.h"
#include "xm_loader.h"

namespace {

// Reads a little-endian 16-bit value: bytes 0x34 0x12 give 0x1234. The index is not checked, so
// the caller must know that at + 1 lies inside the buffer.
uint32_t u16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

TEST(Corpus, EverySongLoadsAsItsFileSays) {
    const auto songs = song_bytes::corpus_songs();
    ASSERT_FALSE(songs.empty()) << "no corpus at " << YOLKA_CORPUS_DIR;
    for (const auto& path : songs) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> bytes = song_bytes::read_file(path);
        const song_invariants::Walk walk = song_invariants::walk(bytes);
        // An ASSERT, because the offsets used below come from this walk; a mismatch ends the whole
        // test, not just this song.
        ASSERT_EQ(walk.end, bytes.size()) << "the walk over the file's structures misses its end";

        // Taken before the load, so that the comparison after module_free covers exactly this
        // song's blocks.
        const int64_t blocks_before = yolka::song_live_blocks;
        yolka::loader_allocated_bytes = 0;
        Module* m = song_bytes::load(bytes);
        ASSERT_NE(m, nullptr);
        const auto broken = song_invariants::violations(*m);
        EXPECT_TRUE(broken.empty()) << song_invariants::describe(broken);
        EXPECT_LE(yolka::loader_allocated_bytes, 4 * bytes.size() + (1u << 20));

        EXPECT_EQ(m->song_length, static_cast<int>(u16(bytes, 64)));
        EXPECT_EQ(m->restart_position, static_cast<int>(u16(bytes, 66)));
        EXPECT_EQ(m->channel_count, static_cast<int>(u16(bytes, 68)));
        EXPECT_EQ(m->instrument_count, static_cast<int>(u16(bytes, 72)));
        EXPECT_EQ(m->flags, u16(bytes, 74));
        EXPECT_EQ(m->default_speed, static_cast<int>(u16(bytes, 76)));
        EXPECT_EQ(m->default_bpm, static_cast<int>(u16(bytes, 78)));
        EXPECT_EQ(std::vector<uint8_t>(m->order_table, m->order_table + 256),
                  std::vector<uint8_t>(bytes.begin() + 80, bytes.begin() + 336));

        // Every sample's frames are the file's delta-coded data, summed.
        size_t next = 0;
        for (int i = 0; i < m->instrument_count; ++i) {
            const Instrument& ins = m->instruments[i];
            for (int j = 0; j < ins.sample_count; ++j, ++next) {
                ASSERT_LT(next, walk.sample_bytes.size());
                const Sample& s = *ins.samples[j];
                const bool wide = walk.sample_types[next] & 0x10;
                // The walk counts bytes while length counts frames, so a 16-bit sample of 400
                // bytes must have 200 frames.
                ASSERT_EQ(s.length, walk.sample_bytes[next] / (wide ? 2 : 1));
                const size_t at = walk.sample_data_starts[next];
                // The frame just past the loop is left out of the comparison. In loop mode 1 the
                // guard equals length, which k never reaches, so there each frame is compared.
                const uint32_t guard = s.loop_mode == 1 ? s.length : s.loop_start + s.loop_length;
                // The sum must wrap at 16 bits, as the deltas are modulo 65536. An 8-bit delta of
                // 0xFF is -1 * 256, which lowers the sum by 256.
                uint16_t sum = 0;
                int mismatches = 0;
                for (uint32_t k = 0; k < s.length; ++k) {
                    sum = static_cast<uint16_t>(
                        sum +
                        (wide ? u16(bytes, at + 2 * k)
                              : static_cast<uint16_t>(static_cast<int8_t>(bytes[at + k]) * 256)));
                    if (k != guard && s.data[k] != static_cast<int16_t>(sum)) ++mismatches;
                }
                EXPECT_EQ(mismatches, 0) << "instrument " << i << " sample " << j;
            }
        }
        // The index runs on across instruments, so this catches samples the loader left out at the
        // end.
        EXPECT_EQ(next, walk.sample_bytes.size());

        EXPECT_TRUE(module_free(m));
        EXPECT_EQ(yolka::song_live_blocks, blocks_before);
    }
}

}  // namespace
