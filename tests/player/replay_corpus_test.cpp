// Real songs that nobody here wrote, played through the tick driver and the mixer: they must
// sound, move through their orders and keep every position and voice binding in bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "channels.h"
#include "mixer.h"
#include "playback_reset.h"
#include "player/player.h"
#include "replay.h"
#include "song_bytes.h"

namespace yolka {
namespace {

TEST(ReplayCorpus, RealSongsPlayWithinTheirRecords) {
    const auto songs = song_bytes::corpus_songs();
    ASSERT_FALSE(songs.empty()) << "no songs in " << YOLKA_CORPUS_DIR;

    constexpr int ticks = 3000;  // about a minute of music at 125 BPM
    for (const auto& path : songs) {
        SCOPED_TRACE(path);
        Module* song = song_bytes::load(song_bytes::read_file(path));
        ASSERT_NE(song, nullptr);
        Module& m = *song;
        reset_playback(m);
        std::vector<float> buffer;
        std::set<int> orders;
        double loudest = 0.0;
        for (int i = 0; i < ticks && !HasFatalFailure(); ++i) {
            m.tick_callback(&m);
            buffer.assign(2 * static_cast<size_t>(m.samples_per_tick), 0.0f);
            mix_voices(buffer.data(), m.samples_per_tick);
            for (float f : buffer) {
                ASSERT_TRUE(std::isfinite(f)) << "tick " << i;
                loudest = std::max(loudest, std::fabs(static_cast<double>(f)));
            }
            ASSERT_GE(m.order_position, 0);
            ASSERT_LT(m.order_position, m.song_length);
            ASSERT_LT(m.row, m.patterns[m.order_table[m.order_position]].row_count);
            for (int t = 0; t < std::min<int>(m.channel_count, channel_limit); ++t) {
                const MixVoice* v = channels[t].voice;
                ASSERT_TRUE(v == &voices[t] || v == &voices[t + 32]) << "track " << t;
            }
            orders.insert(m.order_position);
        }
        EXPECT_GT(loudest, 100.0);
        EXPECT_GE(orders.size(), std::min<size_t>(4, static_cast<size_t>(m.song_length)));
        module_free(song);
    }
}

}  // namespace
}  // namespace yolka
