// module_load and module_free: what they open, close, keep and release.
#include <gtest/gtest.h>

#include "song_bytes.h"
#include "song_records.h"
#include "songwriter/xm.h"
#include "xm_loader.h"

namespace {

using xmwriter::Sample;
using xmwriter::Song;

// Runs module_load and module_free on songs held in memory and checks two ledgers: how often the
// file hooks opened and closed a handle, and how many heap blocks the song code still holds. SetUp
// zeroes the hook counts and notes the block count, so each test sees only its own effect. A test
// that loads a song must free it before expecting live_blocks() to be 0 again.
class SongLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        // The hook state outlives a single test, so counts left by an earlier one would break the
        // exact comparisons below.
        song_bytes::state().opens = 0;
        song_bytes::state().closes = 0;
        blocks_before_ = yolka::song_live_blocks;
    }
    int64_t live_blocks() const { return yolka::song_live_blocks - blocks_before_; }

  private:
    int64_t blocks_before_ = 0;
};

TEST_F(SongLoading, NonXmFileClosesItsHandleOnceAndLeavesNothing) {
    const std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd',
                                    '!', '!', '!', '!', '!', '!', '!', '!', '!', '\n'};
    EXPECT_EQ(song_bytes::load(text), nullptr);
    EXPECT_EQ(song_bytes::state().opens, 1);
    // Exactly 1 catches both a leaked handle and a second close on the refusal path.
    EXPECT_EQ(song_bytes::state().closes, 1);
    EXPECT_EQ(live_blocks(), 0);
}

TEST_F(SongLoading, LoadedSongClosesItsHandleOnce) {
    Song song;
    song.orders = {0};
    song.add_pattern(4);
    Module* m = song_bytes::load(xmwriter::write_xm(song));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(song_bytes::state().opens, 1);
    EXPECT_EQ(song_bytes::state().closes, 1);
    EXPECT_TRUE(module_free(m));
    EXPECT_EQ(live_blocks(), 0);
}

TEST_F(SongLoading, RefusedVersionReleasesEverything) {
    Song song;
    song.version = 0x0101;
    // The instrument and its sample give the file more than a header, so the zero below covers a
    // song with contents.
    song.add_instrument().samples.push_back(Sample::from_frames8({1, 2, 3}));
    EXPECT_EQ(song_bytes::load(xmwriter::write_xm(song)), nullptr);
    EXPECT_EQ(song_bytes::state().closes, 1);
    EXPECT_EQ(live_blocks(), 0);
}

// Of the third instrument's 17 samples only the one its map reaches gets records.
TEST_F(SongLoading, SeventeenSamplesInTheThirdInstrumentOwnOnlyTheKeptOnes) {
    Song song;
    for (int i = 0; i < 3; ++i) {
        auto& ins = song.add_instrument();
        const int count = i == 2 ? 17 : 2;
        for (int j = 0; j < count; ++j) ins.samples.push_back(Sample::from_frames8({1, 2, 3}));
    }
    Module* m = song_bytes::load(xmwriter::write_xm(song));
    ASSERT_NE(m, nullptr);
    // module, patterns array, instruments array, 2 + 2 + 1 samples and their data (the
    // missing pattern's cells are the shared block)
    EXPECT_EQ(live_blocks(), 1 + 1 + 1 + 2 * 5);
    // The count drops from 17 to 1, matching the single sample in the sum above.
    EXPECT_EQ(m->instruments[2].sample_count, 1);
    EXPECT_TRUE(module_free(m));
    EXPECT_EQ(live_blocks(), 0);
}

TEST_F(SongLoading, FreeReleasesExactlyTheOwnedRecords) {
    Song song;
    song.channel_count = 2;
    song.orders = {0, 3};  // patterns 1..3 are missing from the file
    song.add_pattern(8);
    auto& ins = song.add_instrument();
    for (int j = 0; j < 3; ++j) ins.samples.push_back(Sample::from_frames16({1, 2}));
    ins.samples.push_back(Sample::from_frames8({}));  // owned, but without data
    song.add_instrument();                            // no samples at all
    Module* m = song_bytes::load(xmwriter::write_xm(song));
    ASSERT_NE(m, nullptr);
    // module, patterns array, pattern 0's cells (the missing ones share a block), instruments
    // array, 4 samples, 3 sample data
    EXPECT_EQ(live_blocks(), 1 + 1 + 1 + 1 + 4 + 3);
    EXPECT_EQ(m->patterns[3].cells, yolka::missing_pattern_cells);
    // The four samples fill slots 0 to 3, so slot 4 is the first unused one and points at the
    // shared empty sample.
    EXPECT_EQ(m->instruments[0].samples[4], &empty_sample);
    EXPECT_EQ(m->instruments[1].samples[0], &empty_sample);
    EXPECT_TRUE(module_free(m));
    EXPECT_EQ(live_blocks(), 0);
    // Unused slots point at this one global, so freeing a song must leave it untouched for other
    // songs.
    EXPECT_EQ(empty_sample.data, nullptr);
    EXPECT_EQ(empty_sample.length, 0u);
}

TEST_F(SongLoading, FreeOfNullIsFalse) {
    EXPECT_FALSE(module_free(nullptr));
}

TEST_F(SongLoading, OpenFailureAndMissingHooksGiveNull) {
    song_bytes::install();
    EXPECT_EQ(module_load("missing", nullptr), nullptr);
    // No handle came out of the failed open, so there is nothing to close.
    EXPECT_EQ(song_bytes::state().closes, 0);

    Song song;
    // These are valid song bytes, so the null below comes from the absent open hook and not from
    // the contents.
    song_bytes::state().bytes = xmwriter::write_xm(song);
    module_set_file_callbacks(nullptr, song_bytes::close, song_bytes::read, song_bytes::seek,
                              song_bytes::tell);
    EXPECT_EQ(module_load("song.xm", nullptr), nullptr);
    EXPECT_EQ(song_bytes::state().opens, 0);
    EXPECT_EQ(live_blocks(), 0);
    // The hooks are global; without this, later tests would run with no open hook. The checks
    // above are EXPECTs, so a failure still reaches this line.
    song_bytes::install();
}

}  // namespace
