// The library interface: renders, durations and repeats, positions, seeking, rates, gain, mute,
// song information and bad arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library_songs.h"
#include "offline_render.h"
#include "player/player.h"
#include "song_bytes.h"
#include "songwriter/xm.h"
#include "yolka/yolka.h"

namespace {

using library_songs::load;
using library_songs::Player;
using library_songs::render;
using library_songs::row_frames;
using library_songs::row_song;

// Each corpus song is rendered for up to 20 seconds twice, once straight from a Module and once
// through a library player. Whole vectors are compared, so a difference in length fails as surely
// as a difference in one sample.
TEST(LibraryRender, EqualsTheModuleLayerAt44100) {
    const auto songs = song_bytes::corpus_songs();
    // An empty corpus would let the loop below pass without checking a single song.
    ASSERT_FALSE(songs.empty());
    for (const auto& path : songs) {
        const std::vector<uint8_t> bytes = song_bytes::read_file(path);
        Module* module = song_bytes::load(bytes);
        ASSERT_NE(module, nullptr) << path;
        const size_t frames = 44100 * 20;
        const std::vector<int16_t> expected = yolka::render_song(*module, frames);
        // The expected samples are already in their own vector, and the player loads its song from
        // the bytes, so the module can go before the comparison.
        module_free(module);
        Player p = load(bytes);
        ASSERT_NE(p, nullptr) << path;
        // render_song gives what the library gives under the greeting's rules. An XM player starts
        // under the tracker's rules, so without this call songs that tell the two apart would
        // differ.
        ASSERT_EQ(yolka_set_replay_rules(p.get(), YOLKA_RULES_GREETING), YOLKA_OK);
        EXPECT_EQ(render(p.get(), frames, 4096), expected) << path;
    }
}

// XM plays by FastTracker 2's rules unless the greeting's are asked for; the choice restarts the
// song, and keeps the player's own settings.
TEST(LibraryRules, ChoiceRestartsTheSongUnderTheChosenRules) {
    const std::vector<uint8_t> bytes = song_bytes::read_file(library_songs::corpus("heroes03.xm"));
    const size_t frames = 44100 * 4;
    Module* module = song_bytes::load(bytes);
    ASSERT_NE(module, nullptr);
    const std::vector<int16_t> greeting = yolka::render_song(*module, frames);
    module_free(module);
    Player fresh = load(bytes);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(yolka_replay_rules(fresh.get()), YOLKA_RULES_TRACKER);
    const std::vector<int16_t> tracker = render(fresh.get(), frames);
    // Shows that this song sounds different under the two sets of rules within 4 seconds. If it
    // did not, the equality checks further down could not tell which rules were in force.
    EXPECT_NE(tracker, greeting);

    Player p = load(bytes);
    // The player is moved away from its defaults in three ways, by a mute, a gain and a position,
    // so that the change of rules can be seen to reset the position and keep the other two.
    ASSERT_EQ(yolka_set_channel_mute(p.get(), 1, 1), YOLKA_OK);
    ASSERT_EQ(yolka_set_gain(p.get(), 0.5f), YOLKA_OK);
    render(p.get(), 44100);
    ASSERT_EQ(yolka_seek_ms(p.get(), 3000), YOLKA_OK);
    ASSERT_EQ(yolka_set_replay_rules(p.get(), YOLKA_RULES_GREETING), YOLKA_OK);
    EXPECT_EQ(yolka_replay_rules(p.get()), YOLKA_RULES_GREETING);
    yolka_position at{};
    ASSERT_EQ(yolka_get_position(p.get(), &at), YOLKA_OK);
    EXPECT_EQ(at.frame, 0);
    EXPECT_EQ(yolka_channel_muted(p.get(), 1), 1);
    EXPECT_EQ(yolka_gain(p.get()), 0.5f);
    // The references were rendered unmuted and at gain 1, so both settings are put back first. The
    // seek to 0 comes last because the block waiting at the start was mixed while channel 1 was
    // still muted, and seeking mixes it again.
    ASSERT_EQ(yolka_set_channel_mute(p.get(), 1, 0), YOLKA_OK);
    ASSERT_EQ(yolka_set_gain(p.get(), 1.0f), YOLKA_OK);
    ASSERT_EQ(yolka_seek_ms(p.get(), 0), YOLKA_OK);
    EXPECT_EQ(render(p.get(), frames), greeting);

    // There is no seek here on purpose: 4 seconds have been played, and only the restart done by
    // the change of rules itself can make the next render match one from a fresh player.
    ASSERT_EQ(yolka_set_replay_rules(p.get(), YOLKA_RULES_TRACKER), YOLKA_OK);
    EXPECT_EQ(render(p.get(), frames), tracker);

    // A value that names neither set of rules is refused, and the choice made before it stays in
    // force.
    EXPECT_EQ(yolka_set_replay_rules(p.get(), static_cast<yolka_rules>(2)), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_replay_rules(p.get()), YOLKA_RULES_TRACKER);
    EXPECT_EQ(yolka_set_replay_rules(nullptr, YOLKA_RULES_GREETING), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_replay_rules(nullptr), YOLKA_RULES_TRACKER);
}

// Formats with one set of rules play the same under either choice.
TEST(LibraryRules, OtherFormatsKeepTheirOwnRules) {
    for (const char* name : {"AnarchyMenu1.mod", "electro.s3m", "biniax_common02.it"}) {
        const std::vector<uint8_t> bytes = song_bytes::read_file(library_songs::corpus(name));
        Player tracker = load(bytes);
        Player greeting = load(bytes);
        ASSERT_NE(tracker, nullptr) << name;
        // The call succeeds for a format that has no second set of rules; it just makes no
        // difference to the samples.
        ASSERT_EQ(yolka_set_replay_rules(greeting.get(), YOLKA_RULES_GREETING), YOLKA_OK);
        EXPECT_EQ(render(greeting.get(), 44100 * 3), render(tracker.get(), 44100 * 3)) << name;
    }
}

// The caller's buffer size must not show in the sound: whatever is left of a mixed block when a
// call returns has to be carried over to the next call, with no frame lost or repeated.
TEST(LibraryRender, PiecesOfAnySizeGiveTheSameFrames) {
    const std::vector<uint8_t> bytes = song_bytes::read_file(library_songs::corpus("heroes03.xm"));
    Player whole = load(bytes);
    ASSERT_NE(whole, nullptr);
    const std::vector<int16_t> expected = render(whole.get(), 44100 * 3, 44100 * 3);
    // Of the 132300 frames, pieces of 7 fit exactly 18900 times, while pieces of 10000 leave 2300
    // for a last, shorter call. The sizes thus cover both even and uneven endings as well as
    // single frames.
    for (const size_t piece : {1, 7, 883, 884, 885, 10000}) {
        Player p = load(bytes);
        EXPECT_EQ(render(p.get(), 44100 * 3, piece), expected) << piece;
    }
}

// Passes of writer-made songs whose rows are 882 frames each.
TEST(LibraryDuration, PassesAndRepeats) {
    // Lengths are given in rows, of 20 ms each, and count what is played, not what is written:
    // rows repeated by a loop count again and rows jumped over do not. The total is the first pass
    // plus the repeats, whose passes may be shorter.
    struct Case {
        const char* name;
        xmwriter::Song song;
        int repeats;
        int64_t first_pass_rows;
        int64_t total_rows;  // -1: forever
    };
    std::vector<Case> cases;
    // The repeat count is the number of extra passes: 0 plays the 4 + 3 rows once, 2 plays them
    // three times for 21 rows, and -1 never stops.
    cases.push_back({"ends, once", row_song({4, 3}), 0, 7, 7});
    cases.push_back({"ends, three times", row_song({4, 3}), 2, 7, 21});
    cases.push_back({"ends, forever", row_song({4, 3}), -1, 7, -1});
    {
        // Bxx back to order 0 on the second row of order 1.
        xmwriter::Song song = row_song({4, 3});
        // A cell holds note, instrument, volume, effect and parameter. The effect goes in channel
        // 1 so that the note in channel 0 stays. The jump leaves row 2 of order 1 unplayed, so a
        // pass is 4 + 2 = 6 rows and two passes are 12.
        song.patterns[1].at(1, 1) = {0, 0, 0, 0x0B, 0x00};
        cases.push_back({"jump back", song, 1, 6, 12});
    }
    {
        // Bxx back to order 1: the first pass plays orders 0..2, the later ones 1..2.
        xmwriter::Song song = row_song({4, 3, 2});
        // The first pass is 4 + 3 + 2 = 9 rows. Each of the three repeats starts at order 1 and
        // has 3 + 2 = 5, which makes 24 in all.
        song.patterns[2].at(1, 1) = {0, 0, 0, 0x0B, 0x01};
        cases.push_back({"jump back past the start", song, 3, 9, 9 + 3 * 5});
    }
    {
        // Restart position 1 after the last order: the same shape through the header.
        xmwriter::Song song = row_song({4, 3, 2});
        // No effect is needed here: after the last order the song goes on at order 1, so two
        // repeats of 5 rows follow the first 9 for a total of 19.
        song.restart_position = 1;
        cases.push_back({"restart position", song, 2, 9, 9 + 2 * 5});
    }
    {
        // Rows 1..2 looped twice more: 0 1 2 1 2 1 2 3, then order 1.
        xmwriter::Song song = row_song({4, 2});
        // E60 marks the row to come back to and E62 two rows of code later goes back to it twice.
        // Order 0 therefore lasts 1 + 3 * 2 + 1 = 8 rows, order 1 adds 2, and the one repeat
        // doubles the 10 to 20.
        song.patterns[0].at(1, 1) = {0, 0, 0, 0x0E, 0x60};
        song.patterns[0].at(2, 1) = {0, 0, 0, 0x0E, 0x62};
        cases.push_back({"pattern loop", song, 1, 10, 20});
    }
    {
        // Pattern break to row 2 of the next order: rows 0..3, then 2..3 of order 1.
        xmwriter::Song song = row_song({4, 4});
        // The break sits on the last row of order 0, so it cuts nothing there; it only skips rows
        // 0 and 1 of order 1, leaving 4 + 2 = 6 rows.
        song.patterns[0].at(3, 1) = {0, 0, 0, 0x0D, 0x02};
        cases.push_back({"break", song, 0, 6, 6});
    }
    for (const Case& c : cases) {
        // A rate of 0 asks for the default of 44100 Hz, on which the 882 frames per row depend.
        Player p = load(xmwriter::write_xm(c.song), 0, c.repeats);
        ASSERT_NE(p, nullptr) << c.name;
        yolka_song_info info;
        ASSERT_EQ(yolka_get_song_info(p.get(), &info), YOLKA_OK);
        // Multiplying before dividing keeps the integer result exact: 7 rows give 7 * 882 * 1000 /
        // 44100 = 140 ms.
        EXPECT_EQ(info.pass_ms, c.first_pass_rows * row_frames * 1000 / 44100) << c.name;
        const int64_t total_ms = c.total_rows < 0 ? -1 : c.total_rows * row_frames * 1000 / 44100;
        EXPECT_EQ(info.duration_ms, total_ms) << c.name;
        // The render ends exactly there (a forever song plays on past many passes).
        const size_t limit = static_cast<size_t>(40 * row_frames * (c.total_rows < 0 ? 3 : 1));
        // The limit of 40 rows is above the longest finite total of 24, so those songs must stop
        // by themselves. The endless one gets 120 rows, which is 17 passes of 7 rows and one row
        // more.
        const std::vector<int16_t> out = render(p.get(), limit);
        const int64_t expected_frames =
            c.total_rows < 0 ? static_cast<int64_t>(limit) : c.total_rows * row_frames;
        EXPECT_EQ(static_cast<int64_t>(out.size() / 2), expected_frames) << c.name;
        int16_t more[8];
        if (c.total_rows >= 0) {
            // A song that has ended stays ended: asking again gives no frames instead of starting
            // over.
            EXPECT_EQ(yolka_render_s16(p.get(), more, 4), 0u) << c.name;
        }
    }
}

// Two repeats make three passes. Each pass is expected to last between one and ten minutes, which
// catches an end found far too early or a song that seems to run on without coming back.
TEST(LibraryDuration, CorpusSongsEndWhereTheyComeBack) {
    // heroes05 has no jump and starts again at order 0; heroes01 jumps back to order 1.
    for (const char* name : {"heroes05.xm", "heroes01.xm"}) {
        Player p = load(song_bytes::read_file(library_songs::corpus(name)), 0, 2);
        ASSERT_NE(p, nullptr);
        yolka_song_info info;
        yolka_get_song_info(p.get(), &info);
        EXPECT_GT(info.pass_ms, 60000) << name;
        EXPECT_LT(info.pass_ms, 600000) << name;
        // The total may be less than three full passes because later ones can skip the opening
        // orders, as when heroes01 returns to order 1. The extra millisecond above leaves room for
        // pass_ms having been rounded down.
        EXPECT_GT(info.duration_ms, 2 * info.pass_ms) << name;
        EXPECT_LE(info.duration_ms, 3 * info.pass_ms + 1) << name;
        // Seeking to the end lands on the frame the duration names.
        ASSERT_EQ(yolka_seek_ms(p.get(), INT64_MAX), YOLKA_OK);
        yolka_position end;
        yolka_get_position(p.get(), &end);
        EXPECT_EQ(end.frame * 1000 / 44100, info.duration_ms) << name;
        EXPECT_EQ(end.ended, 1);
        // Passes are counted from 0, so 2 is the third and last. The end does not move the count
        // on to a pass that is never played.
        EXPECT_EQ(end.pass, 2);
    }
}

// One player goes through all the changes in turn, so each step starts from the state the one
// before it left.
TEST(LibraryDuration, RepeatCountChangesTheEndAtOnce) {
    Player p = load(xmwriter::write_xm(row_song({4})));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(yolka_repeat_count(p.get()), 0);
    EXPECT_EQ(render(p.get(), 100000).size() / 2, 4u * row_frames);
    // Ended; more repeats let it go on from where it stopped.
    ASSERT_EQ(yolka_set_repeat_count(p.get(), 1), YOLKA_OK);
    // The render returns only the new frames, one more pass of 4 rows, which shows that the player
    // neither rewound nor repeated what it had already given.
    EXPECT_EQ(render(p.get(), 100000).size() / 2, 4u * row_frames);
    ASSERT_EQ(yolka_set_repeat_count(p.get(), -1), YOLKA_OK);
    // With no end set, the limit is what stops this render: 20 rows are five more passes of 4.
    EXPECT_EQ(render(p.get(), 20 * row_frames).size() / 2, 20u * row_frames);
    // Fewer repeats than already played: the song has ended.
    ASSERT_EQ(yolka_set_repeat_count(p.get(), 0), YOLKA_OK);
    // Seven passes have been played by now and the new count allows just one, so not even a single
    // frame may come out.
    int16_t frame[2];
    EXPECT_EQ(yolka_render_s16(p.get(), frame, 1), 0u);
    // -1 for endless play is the lowest count taken. A refused count leaves the earlier one
    // standing.
    EXPECT_EQ(yolka_set_repeat_count(p.get(), -2), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_repeat_count(p.get()), 0);
}

TEST(LibraryPosition, FollowsRowsPassesAndTimeAcrossLoops) {
    // Three passes of 0 1 2 1 2 3 (rows 1..2 looped once more) at 882 frames a row.
    xmwriter::Song song = row_song({4});
    song.patterns[0].at(1, 1) = {0, 0, 0, 0x0E, 0x60};
    song.patterns[0].at(2, 1) = {0, 0, 0, 0x0E, 0x61};
    Player p = load(xmwriter::write_xm(song), 0, 2);
    ASSERT_NE(p, nullptr);
    // E61 goes back once, so rows 1 and 2 come twice and a pass is 6 rows played out of 4 written.
    const int rows[] = {0, 1, 2, 1, 2, 3};
    int64_t last_ms = -1;
    std::vector<int16_t> buffer(row_frames * 2);
    for (int pass = 0; pass < 3; ++pass) {
        for (int k = 0; k < 6; ++k) {
            // Probe the middle of each row, then move to the middle of the next.
            yolka_position at;
            // The first call stops 441 frames into row 0, and each later call adds a whole row, so
            // every probe falls mid-row and none depends on which side of a row boundary a frame
            // belongs to.
            ASSERT_EQ(yolka_render_s16(p.get(), buffer.data(), k == 0 && pass == 0 ? 441 : 882),
                      k == 0 && pass == 0 ? 441u : 882u);
            ASSERT_EQ(yolka_get_position(p.get(), &at), YOLKA_OK);
            EXPECT_EQ(at.row, rows[k]) << pass << " " << k;
            EXPECT_EQ(at.order, 0);
            EXPECT_EQ(at.pattern, 0);
            EXPECT_EQ(at.pass, pass) << k;
            EXPECT_EQ(at.speed, 1);
            EXPECT_EQ(at.bpm, 125);
            // The frame count runs on through loops and passes while the row goes back. For pass 1
            // and k = 2 it is 8 * 882 + 441 = 7497, which is 170 ms.
            EXPECT_EQ(at.frame, (pass * 6 + k) * row_frames + 441);
            EXPECT_EQ(at.time_ms, at.frame * 1000 / 44100);
            EXPECT_GT(at.time_ms, last_ms);
            last_ms = at.time_ms;
            EXPECT_EQ(at.ended, 0);
        }
    }
    // Only the second half of the last row is left, so the render runs into the end: 3 passes of 6
    // rows, or 18 * 882 = 15876 frames.
    render(p.get(), 1000000);
    yolka_position end;
    yolka_get_position(p.get(), &end);
    EXPECT_EQ(end.ended, 1);
    EXPECT_EQ(end.frame, 18 * row_frames);
    EXPECT_EQ(end.pass, 2);
}

// A song with a pattern loop and a jump back, sounding throughout: every row a new pitch.
xmwriter::Song looping_song() {
    // row_song puts a note only on the first row of each pattern; the loops below write over these
    // and fill the remaining rows of channel 0.
    xmwriter::Song song = row_song({16, 8});
    song.speed = 3;
    for (int r = 0; r < 16; ++r) song.patterns[0].at(r, 0) = {uint8_t(40 + r), 1, 0, 0, 0};
    // The pitch falls here, from 60 to 53, where it rose from 40 to 55 in the pattern before. The
    // vibrato gives each channel state that a seek has to rebuild, not just a note to start.
    for (int r = 0; r < 8; ++r) song.patterns[1].at(r, 0) = {uint8_t(60 - r), 1, 0, 0x04, 0x48};
    // Rows 2 to 5 are played four times, which stretches the 16 rows of this pattern to 28. A seek
    // that counted written rows would land in the wrong place.
    song.patterns[0].at(2, 1) = {0, 0, 0, 0x0E, 0x60};
    song.patterns[0].at(5, 1) = {0, 0, 0, 0x0E, 0x63};
    song.patterns[1].at(7, 1) = {0, 0, 0, 0x0B, 0x00};
    return song;
}

TEST(LibrarySeek, LandsOnTheFrameOfAStraightRenderBitForBit) {
    // Everything expect_exact_seeks needs for one song. The repeat count matters because the seek
    // times are spread over the whole duration, later passes included.
    struct Song {
        const char* name;
        std::vector<uint8_t> bytes;
        int repeats;
    };
    const Song songs[] = {
        {"heroes05 (plays on at order 0)",
         song_bytes::read_file(library_songs::corpus("heroes05.xm")), 0},
        {"heroes01 (jumps back to order 1)",
         song_bytes::read_file(library_songs::corpus("heroes01.xm")), 1},
        {"heroes08", song_bytes::read_file(library_songs::corpus("heroes08.xm")), 0},
        {"biniax_common02 (IT, Amiga slides)",
         song_bytes::read_file(library_songs::corpus("biniax_common02.it")), 0},
        {"biniax_common04 (IT)", song_bytes::read_file(library_songs::corpus("biniax_common04.it")),
         1},
        {"writer song (pattern loop, jump back)", xmwriter::write_xm(looping_song()), 3},
        // MOD songs (ProTracker's rules) seek as exactly.
        {"android-commando_hiscore.mod",
         song_bytes::read_file(std::filesystem::path(YOLKA_TEST_DATA_DIR) /
                               "android-commando_hiscore.mod"),
         1},
        {"tecnoballz-high-score.mod",
         song_bytes::read_file(std::filesystem::path(YOLKA_TEST_DATA_DIR) /
                               "tecnoballz-high-score.mod"),
         0},
    };
    // The column widths are those of the lines expect_exact_seeks prints, so the two formats have
    // to change together.
    std::printf("%-40s %10s %10s %8s %10s  %s\n", "song", "seek ms", "frame", "pass", "seek us",
                "equal");
    // A fatal assertion inside the helper leaves only the helper, so the songs after a failing one
    // are still tried.
    for (const Song& s : songs) library_songs::expect_exact_seeks(s.name, s.bytes, s.repeats);
}

TEST(LibrarySeek, OrderAndRow) {
    // Orders of 4, 3 and 5 rows; order 1 is played again after a jump back from order 2.
    xmwriter::Song song = row_song({4, 3, 5});
    // The jump is on the last row of order 2. The first pass is 4 + 3 + 5 = 12 rows and the repeat
    // 3 + 5 = 8, which gives the 20 rows asserted below.
    song.patterns[2].at(4, 1) = {0, 0, 0, 0x0B, 0x01};
    const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    Player straight = load(bytes, 0, 1);
    const std::vector<int16_t> all = render(straight.get(), 100000);
    ASSERT_EQ(all.size() / 2, (12u + 8u) * row_frames);

    Player p = load(bytes, 0, 1);
    struct Case {
        int order, row;
        int64_t first_row;  // rows before it in the first pass; -1: not in the first pass
    };
    // A place is valid when the first pass plays it: order 2, row 4 comes after 4 + 3 + 4 = 11
    // rows. The refused ones are one past the last row or order, or negative.
    const Case cases[] = {{0, 0, 0},  {0, 3, 3},  {1, 0, 4},   {1, 2, 6},   {2, 4, 11},
                          {1, 3, -1}, {3, 0, -1}, {-1, 0, -1}, {0, -1, -1}, {2, 5, -1}};
    for (const Case& c : cases) {
        const yolka_status status = yolka_seek_order_row(p.get(), c.order, c.row);
        if (c.first_row < 0) {
            EXPECT_EQ(status, YOLKA_ERROR_ARGUMENT) << c.order << ":" << c.row;
            continue;
        }
        ASSERT_EQ(status, YOLKA_OK) << c.order << ":" << c.row;
        yolka_position at;
        yolka_get_position(p.get(), &at);
        // Order 1 is played in both passes, and the seek must choose the first: row 0 of it is at
        // 4 rows, not at the 12 where the repeat begins.
        EXPECT_EQ(at.frame, c.first_row * row_frames);
        EXPECT_EQ(at.order, c.order);
        EXPECT_EQ(at.row, c.row);
        // The seek stops at the very start of the row, before any of its ticks has passed.
        EXPECT_EQ(at.tick, 0);
        // Three rows from the last row of order 2 run over the jump into the second pass, so the
        // state needed for the repeat is checked along with the landing place.
        const std::vector<int16_t> after = render(p.get(), 3 * row_frames);
        EXPECT_TRUE(std::equal(after.begin(), after.end(), all.begin() + at.frame * 2))
            << c.order << ":" << c.row;
    }
}

TEST(LibrarySeek, BeforeTheStartAndPastTheEnd) {
    Player p = load(xmwriter::write_xm(row_song({4})), 0, 0);
    const std::vector<int16_t> all = render(p.get(), 100000);
    ASSERT_EQ(all.size() / 2, 4u * row_frames);
    // The song lasts 80 ms, so 81 is the first whole millisecond past it. INT64_MAX cannot be
    // multiplied by the sample rate without overflow, so it has to be cut to the end before any
    // such conversion.
    for (const int64_t t : {int64_t{81}, int64_t{1000}, INT64_MAX}) {
        ASSERT_EQ(yolka_seek_ms(p.get(), t), YOLKA_OK);
        yolka_position at;
        yolka_get_position(p.get(), &at);
        EXPECT_EQ(at.frame, 4 * row_frames) << t;
        EXPECT_EQ(at.ended, 1);
        int16_t frame[2];
        EXPECT_EQ(yolka_render_s16(p.get(), frame, 1), 0u);
    }
    for (const int64_t t : {int64_t{-1}, INT64_MIN}) {
        // A time before the start counts as 0. The player was at its end, so this also shows that
        // a seek brings an ended song back to play in full.
        ASSERT_EQ(yolka_seek_ms(p.get(), t), YOLKA_OK);
        EXPECT_EQ(render(p.get(), 100000), all) << t;
    }
    // A forever song has no end to stop at: far seeks run on through the passes.
    Player forever = load(xmwriter::write_xm(row_song({4})), 0, -1);
    ASSERT_EQ(yolka_seek_ms(forever.get(), 3600 * 1000), YOLKA_OK);
    yolka_position at;
    yolka_get_position(forever.get(), &at);
    EXPECT_EQ(at.frame, 3600 * 44100);
    // One hour is 158760000 frames and a pass is 3528, which divides it exactly into 45000. The
    // seek therefore lands on a boundary, and that frame already belongs to the new pass.
    EXPECT_EQ(at.pass, 3600 * 44100 / (4 * row_frames));
    const std::vector<int16_t> later = render(forever.get(), row_frames);
    EXPECT_EQ(later.size(), 2u * row_frames);
}

// Frequency of the loudest tone in the left channel by counting rising zero crossings.
double tone_hz(const std::vector<int16_t>& stereo, int rate) {
    // The counter works on the left samples only, taking every second value of the interleaved
    // pairs, and remembers the frames of the first and last crossing.
    int crossings = 0;
    size_t first = 0;
    size_t last = 0;
    for (size_t i = 2; i < stereo.size(); i += 2) {
        // One side of the test is strict, so a wave that touches 0 on its way up is counted once
        // and not twice.
        if (stereo[i - 2] < 0 && stereo[i] >= 0) {
            if (crossings == 0) first = i / 2;
            last = i / 2;
            ++crossings;
        }
    }
    // A single crossing marks no full cycle, and the distance between first and last would be 0 in
    // the division below.
    if (crossings < 2) return 0;
    // n crossings enclose n - 1 cycles. Crossings at frames 100, 200 and 300 at 44100 Hz give 2 *
    // 44100 / 200 = 441 Hz.
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

TEST(LibraryRates, PitchAndTempoStayAtEveryRate) {
    // C-5 on a 64-frame sine cycle: 261.3 Hz; 8 rows at speed 6 and 125 BPM: 960 ms.
    xmwriter::Song song = row_song({8});
    song.speed = 6;
    // This replaces the note 49 that row_song wrote with one 12 semitones higher.
    song.patterns[0].at(0, 0) = {61, 1, 0, 0, 0};
    const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    const double expected_hz = 8363.0 * 2 / 64;
    for (const int rate : {8000, 22050, 44100, 48000, 96000, 192000}) {
        Player p = load(bytes, rate);
        ASSERT_NE(p, nullptr) << rate;
        yolka_song_info info;
        yolka_get_song_info(p.get(), &info);
        EXPECT_EQ(info.sample_rate, rate);
        // Within one tick (20 ms) of the length at 44100 Hz.
        EXPECT_NEAR(static_cast<double>(info.pass_ms), 960.0, 20.0) << rate;
        // Two seconds is well past the 0.96 expected, so the length measured next is set by the
        // song and not by the limit.
        const std::vector<int16_t> out = render(p.get(), static_cast<size_t>(rate) * 2);
        EXPECT_NEAR(static_cast<double>(out.size() / 2) / rate, 0.96, 0.02) << rate;
        // Skip the start's ramp; the tone holds to the end.
        const std::vector<int16_t> steady(out.begin() + rate / 5 * 2, out.end());
        // With the first fifth of a second left out, about 0.76 s or nearly 200 cycles remain to
        // count, enough for a tolerance of half a percent.
        EXPECT_NEAR(tone_hz(steady, rate), expected_hz, expected_hz * 0.005) << rate;
    }
}

TEST(LibraryMix, GainScalesAndMuteDropsExactlyOneTrack) {
    // Two tracks of different pitch; the same song without track 1's notes is the reference
    // for muting it.
    xmwriter::Song song = row_song({16});
    song.speed = 3;
    // The tracks take turns, with notes on rows 0, 4, 8, 12 and on rows 2, 6, 10, 14, and the
    // pitch rises in one while it falls in the other.
    for (int r = 0; r < 16; r += 4) {
        song.patterns[0].at(r, 0) = {uint8_t(49 + r), 1, 0, 0, 0};
        song.patterns[0].at(r + 2, 1) = {uint8_t(61 - r), 1, 0, 0, 0};
    }
    xmwriter::Song without = song;
    for (int r = 0; r < 16; ++r) without.patterns[0].at(r, 1) = {};
    const std::vector<uint8_t> bytes = xmwriter::write_xm(song);
    const size_t frames = 40000;  // of 48 ticks of 882

    Player plain = load(bytes);
    const std::vector<int16_t> reference = render(plain.get(), frames);
    Player alone = load(xmwriter::write_xm(without));
    const std::vector<int16_t> only_track0 = render(alone.get(), frames);
    // Track 1 must be audible in the reference, or muting it would prove nothing.
    ASSERT_NE(reference, only_track0);

    Player muted = load(bytes);
    EXPECT_EQ(yolka_channel_muted(muted.get(), 1), 0);
    // The first block is mixed at load: mute from the start by seeking there again.
    ASSERT_EQ(yolka_set_channel_mute(muted.get(), 1, 1), YOLKA_OK);
    EXPECT_EQ(yolka_channel_muted(muted.get(), 1), 1);
    ASSERT_EQ(yolka_seek_ms(muted.get(), 0), YOLKA_OK);
    EXPECT_EQ(render(muted.get(), frames), only_track0);
    // Unmuted, it plays in place again: the straight render from the next block on.
    ASSERT_EQ(yolka_set_channel_mute(muted.get(), 1, 0), YOLKA_OK);
    ASSERT_EQ(yolka_seek_ms(muted.get(), 500), YOLKA_OK);
    const std::vector<int16_t> back = render(muted.get(), 8000);
    // 500 ms is frame 22050, and the factor 2 turns frames into interleaved samples. The 8000
    // frames compared end at 30050, inside the 40000 of the reference.
    EXPECT_TRUE(std::equal(back.begin(), back.end(), reference.begin() + 22050 * 2));
    // The song has channels 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(yolka_set_channel_mute(muted.get(), 2, 1), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_set_channel_mute(muted.get(), -1, 1), YOLKA_ERROR_ARGUMENT);

    // Gain: 1 is the reference itself; the float output is the same mix on a scale of 1.
    Player loud = load(bytes);
    EXPECT_EQ(yolka_gain(loud.get()), 1.0f);
    std::vector<float> f(frames * 2);
    ASSERT_EQ(yolka_render_f32(loud.get(), f.data(), frames), frames);
    for (size_t i = 0; i < f.size(); ++i) {
        // The 16-bit output is the float mix times 32768 and rounded, so the two may differ by
        // half a step at most.
        ASSERT_NEAR(f[i] * 32768.0f, reference[i], 0.5f) << i;
    }
    for (const float gain : {0.0f, 0.5f, 2.0f}) {
        Player g = load(bytes);
        // Unlike a mute, the gain needs no seek to hold from frame 0: it reaches even the block
        // mixed at load.
        ASSERT_EQ(yolka_set_gain(g.get(), gain), YOLKA_OK);
        EXPECT_EQ(yolka_gain(g.get()), gain);
        const std::vector<int16_t> out = render(g.get(), frames);
        for (size_t i = 0; i < out.size(); ++i) {
            const double expected =
                std::clamp(reference[i] * static_cast<double>(gain), -32768.0, 32767.0);
            // The reference is already rounded, an error that grows with the gain, and the output
            // is rounded once more. At gain 2 this allows a difference of 2.5.
            ASSERT_NEAR(out[i], expected, gain + 0.5) << gain << " at " << i;
        }
    }
    // NAN compares false with every bound, so it is refused only if the range check is written
    // with that in mind.
    for (const float bad : {-0.1f, 16.5f, NAN, INFINITY}) {
        EXPECT_EQ(yolka_set_gain(loud.get(), bad), YOLKA_ERROR_ARGUMENT) << bad;
    }
    EXPECT_EQ(yolka_gain(loud.get()), 1.0f);
}

TEST(LibraryInfo, DescribesTheSong) {
    xmwriter::Song song = row_song({4, 6, 2});
    // The trailing spaces must not come back in the title.
    song.name = "Winter Song         ";
    song.tracker_name = "Writer 1.0";
    song.restart_position = 1;
    // With the flag for linear frequencies clear, the song uses the Amiga table.
    song.flags = 0;
    song.speed = 5;
    song.bpm = 140;
    // row_song has already added instrument 0, so this one is number 1. Its two samples and the
    // single one of instrument 0 make the total of 3.
    song.add_instrument("second").samples = {library_songs::sine_sample(),
                                             library_songs::sine_sample()};
    song.instruments[1].samples[1].name = "b";
    // An instrument with neither name nor samples still counts. Its name is an empty string, while
    // an index out of range gives null, so a caller can tell the two apart.
    song.add_instrument("");
    Player p = load(xmwriter::write_xm(song));
    ASSERT_NE(p, nullptr);
    yolka_song_info info;
    ASSERT_EQ(yolka_get_song_info(p.get(), &info), YOLKA_OK);
    EXPECT_STREQ(info.title, "Winter Song");
    EXPECT_STREQ(info.tracker, "Writer 1.0");
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.orders, 3);
    EXPECT_EQ(info.restart_order, 1);
    EXPECT_EQ(info.patterns, 3);
    EXPECT_EQ(info.instruments, 3);
    EXPECT_EQ(info.samples, 3);
    EXPECT_EQ(info.frequency_table, YOLKA_FREQUENCIES_AMIGA);
    EXPECT_EQ(info.initial_speed, 5);
    EXPECT_EQ(info.initial_bpm, 140);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_STREQ(yolka_instrument_name(p.get(), 0), "sine");
    EXPECT_STREQ(yolka_instrument_name(p.get(), 1), "second");
    EXPECT_STREQ(yolka_instrument_name(p.get(), 2), "");
    EXPECT_EQ(yolka_instrument_name(p.get(), 3), nullptr);
    EXPECT_EQ(yolka_instrument_name(p.get(), -1), nullptr);
    EXPECT_EQ(yolka_instrument_sample_count(p.get(), 1), 2);
    EXPECT_EQ(yolka_instrument_sample_count(p.get(), 2), 0);
    EXPECT_EQ(yolka_instrument_sample_count(p.get(), 3), 0);
    EXPECT_STREQ(yolka_sample_name(p.get(), 0, 0), "one cycle");
    EXPECT_STREQ(yolka_sample_name(p.get(), 1, 1), "b");
    EXPECT_EQ(yolka_sample_name(p.get(), 1, 2), nullptr);
    EXPECT_EQ(yolka_sample_name(p.get(), 2, 0), nullptr);
}

TEST(LibraryArguments, BadArgumentsHaveTheirDocumentedResults) {
    const std::vector<uint8_t> bytes = xmwriter::write_xm(row_song({4}));
    yolka_status status = YOLKA_OK;
    // Loading.
    EXPECT_EQ(yolka_load_memory(nullptr, 10, nullptr, &status), nullptr);
    // The status started as YOLKA_OK, so the load has to write it on failure too.
    EXPECT_EQ(status, YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_load_file(nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, YOLKA_ERROR_ARGUMENT);
    // The first two rates lie just outside the 8000 to 192000 that the rates test plays, and -2 is
    // just below the count for endless play.
    const yolka_options bad_options[] = {{7999, 0}, {192001, 0}, {-44100, 0}, {0, -2}};
    for (const yolka_options& o : bad_options) {
        EXPECT_EQ(yolka_load_memory(bytes.data(), bytes.size(), &o, &status), nullptr);
        EXPECT_EQ(status, YOLKA_ERROR_ARGUMENT) << o.sample_rate << " " << o.repeat_count;
    }
    // No bytes at a valid address are a song that cannot be recognised, not a bad argument, which
    // is what a null address gives.
    EXPECT_EQ(yolka_load_memory(bytes.data(), 0, nullptr, &status), nullptr);
    EXPECT_EQ(status, YOLKA_ERROR_FORMAT);
    std::vector<uint8_t> wrong = bytes;
    wrong[0] = 'X';
    // The status pointer is optional: without one the load still fails by returning null.
    EXPECT_EQ(yolka_load_memory(wrong.data(), wrong.size(), nullptr, nullptr), nullptr);
    EXPECT_EQ(yolka_load_memory(wrong.data(), wrong.size(), nullptr, &status), nullptr);
    EXPECT_EQ(status, YOLKA_ERROR_FORMAT);
    // A truncated song loads, mended, and plays.
    Player cut(yolka_load_memory(bytes.data(), bytes.size() - 40, nullptr, &status));
    EXPECT_NE(cut, nullptr);
    EXPECT_EQ(status, YOLKA_OK);
    // The 40 bytes are missing from the end of the file, and the length in rows is unchanged by
    // the cut.
    EXPECT_EQ(render(cut.get(), 100000).size() / 2, 4u * row_frames);
    // Files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    EXPECT_EQ(yolka_load_file((dir / "no-such-song.xm").string().c_str(), nullptr, &status),
              nullptr);
    EXPECT_EQ(status, YOLKA_ERROR_OPEN);
    // A directory exists but is no song file, and it gives the same status as a missing one.
    EXPECT_EQ(yolka_load_file(dir.string().c_str(), nullptr, &status), nullptr);
    EXPECT_EQ(status, YOLKA_ERROR_OPEN);
    // The process id in the name keeps test processes running at the same time from writing over
    // each other's file.
    const std::filesystem::path text = dir / ("yolka-library-test-" + std::to_string(getpid()));
    std::ofstream(text) << "not a song";
    EXPECT_EQ(yolka_load_file(text.string().c_str(), nullptr, &status), nullptr);
    EXPECT_EQ(status, YOLKA_ERROR_FORMAT);
    // Opening for output empties the file first, and binary mode keeps bytes that look like line
    // ends as they are. The temporary stream closes at the end of the statement, so the data is
    // written out before the load below reads it.
    std::ofstream(text, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    Player from_file(yolka_load_file(text.string().c_str(), nullptr, &status));
    EXPECT_NE(from_file, nullptr);
    EXPECT_EQ(status, YOLKA_OK);
    std::filesystem::remove(text);

    // A null player everywhere.
    int16_t s16[4];
    float f32[4];
    yolka_song_info info{};
    yolka_position position{};
    EXPECT_EQ(yolka_render_s16(nullptr, s16, 2), 0u);
    EXPECT_EQ(yolka_render_f32(nullptr, f32, 2), 0u);
    EXPECT_EQ(yolka_get_song_info(nullptr, &info), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_get_position(nullptr, &position), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_seek_ms(nullptr, 0), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_seek_order_row(nullptr, 0, 0), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_set_repeat_count(nullptr, 1), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_repeat_count(nullptr), 0);
    EXPECT_EQ(yolka_set_gain(nullptr, 1.0f), YOLKA_ERROR_ARGUMENT);
    // A null player has gain 0, not the 1 that a new player starts with.
    EXPECT_EQ(yolka_gain(nullptr), 0.0f);
    EXPECT_EQ(yolka_set_channel_mute(nullptr, 0, 1), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_channel_muted(nullptr, 0), 0);
    EXPECT_EQ(yolka_instrument_name(nullptr, 0), nullptr);
    EXPECT_EQ(yolka_instrument_sample_count(nullptr, 0), 0);
    EXPECT_EQ(yolka_sample_name(nullptr, 0, 0), nullptr);
    yolka_free(nullptr);

    // Null buffers and zero frames write nothing and do not move the song.
    Player p = load(bytes);
    EXPECT_EQ(yolka_get_song_info(p.get(), nullptr), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_get_position(p.get(), nullptr), YOLKA_ERROR_ARGUMENT);
    EXPECT_EQ(yolka_render_s16(p.get(), nullptr, 100), 0u);
    EXPECT_EQ(yolka_render_f32(p.get(), nullptr, 100), 0u);
    EXPECT_EQ(yolka_render_s16(p.get(), s16, 0), 0u);
    EXPECT_EQ(yolka_render_f32(p.get(), f32, 0), 0u);
    yolka_get_position(p.get(), &position);
    EXPECT_EQ(position.frame, 0);

    // Every status has words; an unknown one too.
    for (const yolka_status s :
         {YOLKA_OK, YOLKA_ERROR_OPEN, YOLKA_ERROR_READ, YOLKA_ERROR_FORMAT, YOLKA_ERROR_MEMORY,
          YOLKA_ERROR_ARGUMENT, YOLKA_ERROR_UNREADABLE}) {
        EXPECT_GT(std::string(yolka_status_text(s)).size(), 3u);
    }
    EXPECT_STREQ(yolka_status_text(static_cast<yolka_status>(99)), "unknown status");
    EXPECT_STREQ(yolka_status_text(YOLKA_ERROR_FORMAT), "not an XM, MOD, S3M or IT song");
    EXPECT_STREQ(yolka_version(), YOLKA_PROJECT_VERSION);
}

// A load that fails says why on its thread: what is wrong with a song the player knows but
// cannot read, else its status's text; a load that succeeds clears it.
TEST(LibraryErrors, TheLastLoadSaysWhatIsWrong) {
    xmwriter::Song song = row_song({4});
    // These bytes are written before the version is changed, so they stay a loadable song for the
    // steps below.
    const std::vector<uint8_t> good = xmwriter::write_xm(song);
    // The high byte is the major version and the low byte the minor, so 0x0101 reads as 1.01. The
    // file is still recognised as XM, hence the unreadable status and not the format one.
    song.version = 0x0101;
    const std::vector<uint8_t> old = xmwriter::write_xm(song);
    yolka_status status = YOLKA_OK;
    EXPECT_EQ(yolka_load_memory(old.data(), old.size(), nullptr, &status), nullptr);
    EXPECT_EQ(status, YOLKA_ERROR_UNREADABLE);
    EXPECT_STREQ(yolka_load_error(), "XM version 1.01 is older than the player reads (1.02 on)");
    // Without a status to write to, the reason is still there.
    song.version = 0x0000;
    const std::vector<uint8_t> oldest = xmwriter::write_xm(song);
    EXPECT_EQ(yolka_load_memory(oldest.data(), oldest.size(), nullptr, nullptr), nullptr);
    EXPECT_STREQ(yolka_load_error(), "XM version 0.00 is older than the player reads (1.02 on)");
    // Another thread's loads are its own: nothing before its first, its own failure after.
    std::string before;
    std::string after;
    // The join comes before the strings captured by reference are read, so the two threads never
    // touch them at the same time.
    std::thread([&] {
        before = yolka_load_error();
        // Ten bytes are fewer than the XM signature takes, so even a good song cut this short is
        // not recognised.
        EXPECT_EQ(yolka_load_memory(good.data(), 10, nullptr, nullptr), nullptr);
        after = yolka_load_error();
    }).join();
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "not an XM, MOD, S3M or IT song");
    // The failure on the other thread has not replaced the message of this one.
    EXPECT_STREQ(yolka_load_error(), "XM version 0.00 is older than the player reads (1.02 on)");

    Player ok(yolka_load_memory(good.data(), good.size(), nullptr, &status));
    ASSERT_NE(ok, nullptr);
    // The message from the failed load before is gone, so text here always belongs to the latest
    // load on this thread.
    EXPECT_STREQ(yolka_load_error(), "");
    const uint8_t text[] = "not a song";
    EXPECT_EQ(yolka_load_memory(text, sizeof text, nullptr, &status), nullptr);
    EXPECT_STREQ(yolka_load_error(), "not an XM, MOD, S3M or IT song");
    EXPECT_EQ(yolka_load_file("/no/such/song.xm", nullptr, &status), nullptr);
    EXPECT_STREQ(yolka_load_error(), "cannot open the file");
    EXPECT_EQ(yolka_load_memory(nullptr, 4, nullptr, &status), nullptr);
    EXPECT_STREQ(yolka_load_error(), "invalid argument");
}

}  // namespace
