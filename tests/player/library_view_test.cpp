// What the library tells a display: pattern cells as the song stores them, and channel levels
// that follow what is heard.
#include <gtest/gtest.h>

#include <vector>

#include "library_songs.h"
#include "songwriter/xm.h"
#include "yolka/yolka.h"

namespace {

using library_songs::load;
using library_songs::render;
using library_songs::row_frames;
using library_songs::row_song;

// Compares field by field, so padding bytes can't matter. It returns a bare bool, so a failed
// check doesn't show which field differed.
bool same(const yolka_cell& a, const yolka_cell& b) {
    return a.note == b.note && a.instrument == b.instrument && a.volume == b.volume &&
           a.effect == b.effect && a.parameter == b.parameter;
}

TEST(LibraryPatterns, CellsReadBackAsWritten) {
    // Two patterns of 4 and 6 rows. The calls to at() take the row first, then the channel.
    xmwriter::Song song = row_song({4, 6});
    auto& second = song.patterns[1];
    second.at(2, 1) = {97, 0, 0, 0, 0};           // key off
    second.at(3, 0) = {13, 1, 0x30, 0x0F, 0x06};  // note, instrument, volume, speed 6
    second.at(5, 1) = {0, 0, 0xC8, 10, 0x42};     // panning in the volume column, effect A
    const auto p = load(xmwriter::write_xm(song));
    ASSERT_NE(p, nullptr);

    EXPECT_EQ(yolka_pattern_rows(p.get(), 0), 4);
    EXPECT_EQ(yolka_pattern_rows(p.get(), 1), 6);
    yolka_cell row[2]{};
    ASSERT_EQ(yolka_get_pattern_row(p.get(), 0, 0, row, 2), YOLKA_OK);
    // This cell comes from row_song itself: the test writes only to pattern 1, and pattern 0 has
    // note 49 with instrument 1 on its first row.
    EXPECT_TRUE(same(row[0], {49, 1, 0, 0, 0}));
    EXPECT_TRUE(same(row[1], {0, 0, 0, 0, 0}));
    ASSERT_EQ(yolka_get_pattern_row(p.get(), 1, 2, row, 2), YOLKA_OK);
    EXPECT_TRUE(same(row[1], {97, 0, 0, 0, 0}));
    ASSERT_EQ(yolka_get_pattern_row(p.get(), 1, 3, row, 2), YOLKA_OK);
    EXPECT_TRUE(same(row[0], {13, 1, 0x30, 0x0F, 0x06}));
    ASSERT_EQ(yolka_get_pattern_row(p.get(), 1, 5, row, 2), YOLKA_OK);
    EXPECT_TRUE(same(row[1], {0, 0, 0xC8, 10, 0x42}));

    // A wider buffer than the song keeps what lies past its channels; a narrower one gets the
    // first channels only.
    yolka_cell wide[4];
    // The filler is nonzero and unlike the cells of row 3, so a cell that was cleared or
    // overwritten can be told from one left alone.
    for (auto& c : wide) c = {1, 2, 3, 4, 5};
    ASSERT_EQ(yolka_get_pattern_row(p.get(), 1, 3, wide, 4), YOLKA_OK);
    EXPECT_TRUE(same(wide[0], {13, 1, 0x30, 0x0F, 0x06}));
    EXPECT_TRUE(same(wide[2], {1, 2, 3, 4, 5}));
    // A single cell, not an array: with a count of 1, writing the second channel would run past
    // the object.
    yolka_cell one{};
    ASSERT_EQ(yolka_get_pattern_row(p.get(), 1, 3, &one, 1), YOLKA_OK);
    EXPECT_TRUE(same(one, {13, 1, 0x30, 0x0F, 0x06}));
}

TEST(LibraryPatterns, BadArgumentsWriteNothing) {
    const auto p = load(xmwriter::write_xm(row_song({4})));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(yolka_pattern_rows(nullptr, 0), 0);
    EXPECT_EQ(yolka_pattern_rows(p.get(), -1), 0);
    // The song has one pattern, so index 1 is the first one out of range. A row count has no error
    // code, and bad input reads as 0 rows.
    EXPECT_EQ(yolka_pattern_rows(p.get(), 1), 0);
    struct Case {
        const yolka_player* player;
        int pattern, row, count;
        bool cells;
    };
    // Each case spoils one argument and keeps the rest valid, so no refusal can hide behind
    // another. Row 4 is the first past a pattern of 4 rows.
    const Case cases[] = {
        {nullptr, 0, 0, 2, true},  {p.get(), 0, 0, 2, false}, {p.get(), 0, 0, -1, true},
        {p.get(), -1, 0, 2, true}, {p.get(), 1, 0, 2, true},  {p.get(), 0, -1, 2, true},
        {p.get(), 0, 4, 2, true},
    };
    for (const Case& c : cases) {
        // Filled afresh for each case, so a stray write can't carry over into the next one.
        yolka_cell row[2] = {{7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}};
        EXPECT_EQ(
            yolka_get_pattern_row(c.player, c.pattern, c.row, c.cells ? row : nullptr, c.count),
            YOLKA_ERROR_ARGUMENT)
            << "pattern " << c.pattern << " row " << c.row << " count " << c.count;
        EXPECT_TRUE(same(row[0], {7, 7, 7, 7, 7}));
    }
    float levels[2] = {7, 7};
    EXPECT_EQ(yolka_get_channel_levels(nullptr, levels, 2), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_get_channel_levels(p.get(), nullptr, 2), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_get_channel_levels(p.get(), levels, -1), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(levels[0], 7);
    // A count of 0 is a valid request for nothing, unlike -1 above.
    EXPECT_EQ(yolka_get_channel_levels(p.get(), levels, 0), YOLKA_OK);
}

TEST(LibraryLevels, FollowVolumeAndMute) {
    // Channel 0 plays at full volume from row 0; channel 1 comes in at half volume on row 2.
    xmwriter::Song song = row_song({8});
    // In the XM volume column 0x10 to 0x50 set volumes 0 to 64, so 0x30 is 32 of 64, a level of
    // 0.5.
    song.patterns[0].at(2, 1) = {49, 1, 0x30, 0, 0};
    const auto p = load(xmwriter::write_xm(song));
    ASSERT_NE(p, nullptr);
    // Starts at -1, which no check expects, so the zeros below must have been written. Levels past
    // the song's channels are cleared, while surplus pattern cells are kept.
    float levels[3] = {-1, -1, -1};
    render(p.get(), row_frames / 2);
    ASSERT_EQ(yolka_get_channel_levels(p.get(), levels, 3), YOLKA_OK);
    EXPECT_NEAR(levels[0], 1.0f, 0.02f);
    EXPECT_EQ(levels[1], 0.0f);
    EXPECT_EQ(levels[2], 0.0f);  // past the song's channels

    // Half a row plus three is 3.5 rows, well past the note on row 2.
    render(p.get(), row_frames * 3);
    ASSERT_EQ(yolka_get_channel_levels(p.get(), levels, 2), YOLKA_OK);
    EXPECT_NEAR(levels[0], 1.0f, 0.02f);
    EXPECT_NEAR(levels[1], 0.5f, 0.02f);

    ASSERT_EQ(yolka_set_channel_mute(p.get(), 0, 1), YOLKA_OK);
    // Nothing is rendered between the mute and this read, so the level must drop to exactly 0
    // without waiting for more frames.
    ASSERT_EQ(yolka_get_channel_levels(p.get(), levels, 2), YOLKA_OK);
    EXPECT_EQ(levels[0], 0.0f);
    EXPECT_NEAR(levels[1], 0.5f, 0.02f);
}

}  // namespace
