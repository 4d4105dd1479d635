// The screen drawn into curses' own copy of the terminal (written out to /dev/null) and read
// back cell by cell: the pattern view, the channel meters, the progress bar, the layout.
#include "screen.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text.h"

namespace {

// Each test starts a curses screen of a chosen size, passes song facts, a moment and pattern cells
// to show(), and then reads the result back from curses with mvinch. The expected rows are mostly
// built with play::cell_text from the same cells, so these tests check placement, width and
// highlighting, not the spelling of a cell. start() has to come before any drawing or reading,
// because COLS, LINES and mvinch describe the running screen. Tests that go through several sizes
// pair start() with a TearDown() of their own in each round.
class PlayScreen : public ::testing::Test {
  protected:
    void start(int columns, int lines) {
        // The variables are set before curses starts, since it takes the terminal type and size
        // from them; the last argument, 1, overwrites what the caller's environment holds.
        setenv("TERM", "xterm", 1);
        setenv("COLUMNS", std::to_string(columns).c_str(), 1);
        setenv("LINES", std::to_string(lines).c_str(), 1);
        out_ = std::fopen("/dev/null", "w");
        in_ = std::fopen("/dev/null", "r");
        ASSERT_TRUE(screen_.start(out_, in_));
        ASSERT_EQ(COLS, columns);
        ASSERT_EQ(LINES, lines);
    }
    // Runs after each test, and also by hand at the end of each round in the tests that loop over
    // sizes, so it must bear a second call: the null pointers keep a stream from being closed
    // twice. The screen stops first, while its streams are still open.
    void TearDown() override {
        screen_.stop();
        if (out_ != nullptr) std::fclose(out_);
        if (in_ != nullptr) std::fclose(in_);
        out_ = in_ = nullptr;
    }

    // The mask drops the attributes and leaves the character. On a blank row find_last_not_of
    // gives npos, and npos + 1 wraps to 0, so the result is "". A row off the screen, such as
    // find_line's -1, gives a text that fails the comparison.
    std::string line(int y) {
        if (y < 0 || y >= LINES) return "(off the screen)";
        std::string text;
        for (int x = 0; x < COLS; ++x) text += static_cast<char>(mvinch(y, x) & A_CHARTEXT);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // Reverse video or a colour pair other than 0 counts, so the check holds with and without
    // colours.
    bool highlighted(int y, int x) { return (mvinch(y, x) & (A_REVERSE | A_COLOR)) != 0; }
    // The topmost row that begins with the text, or -1. As line() trims trailing blanks, a text
    // ending in a blank matches only where something follows it.
    int find_line(const std::string& start) {
        for (int y = 0; y < LINES; ++y) {
            if (line(y).rfind(start, 0) == 0) return y;
        }
        return -1;
    }

    static play::SongFacts facts(int channels) {
        play::SongFacts f;
        f.file = "songs/test.xm";
        f.title = "A test song";
        f.tracker = "FastTracker v2.00";
        f.count = 2;
        f.channels = channels;
        f.orders = 10;
        f.duration_ms = 100000;
        f.instrument_names = {"bass", "lead"};
        return f;
    }
    // Cells are pushed row by row. Neighbours differ in note, and the instrument is the channel's
    // number: row 8 starts with note 9, instrument 1, then note 10, instrument 2. A view shifted
    // by a row or a channel therefore can't match.
    static play::PatternCells pattern(int rows, int channels) {
        play::PatternCells p;
        p.pattern = 5;
        p.rows = rows;
        p.channels = channels;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < channels; ++c) {
                p.cells.push_back({static_cast<uint8_t>(1 + (r + c) % 96),
                                   static_cast<uint8_t>(c + 1), 0x50, 0x0A, 0x0F});
            }
        }
        return p;
    }

    play::Screen screen_;
    // Opened by start(), owned by the fixture and null while no screen runs.
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
};

TEST_F(PlayScreen, PatternViewCentresThePlayingRowAndHighlightsItAlone) {
    start(100, 40);
    play::Moment moment;
    moment.position.pattern = 5;
    moment.position.row = 30;
    const auto cells = pattern(64, 8);
    screen_.show(facts(8), moment, cells);
    const int playing = find_line(" 30 ");
    ASSERT_GE(playing, 0);
    int first = -1, last = -1, lit = 0;
    for (int y = 0; y < LINES; ++y) {
        const std::string text = line(y);
        // A row: its number right-aligned in three columns, then the cells.
        if (text.size() < 4 || text[3] != ' ' || text[2] < '0' || text[2] > '9') continue;
        const int row = std::atoi(text.substr(0, 3).c_str());
        if (first < 0) first = y;
        last = y;
        // Checked for each row found, so a skipped, repeated or swapped row fails here; the
        // comparison below can then take the number from the screen.
        EXPECT_EQ(row - 30, y - playing) << "rows in order, one a line";
        std::string expected = text.substr(0, 4);
        for (int c = 0; c < 8; ++c) {
            expected += play::cell_text(cells.at(row, c), play::CellWidth::note_instrument) + " ";
        }
        EXPECT_EQ(text, expected.substr(0, expected.find_last_not_of(' ') + 1));
        // Column 10 is the blank after the first cell (4 for the row number + 6 for the cell), so
        // the highlight has to cover the gaps as well.
        if (highlighted(y, 10)) ++lit;
    }
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(highlighted(playing, 10));
    // With an even number of rows no row is the exact middle, hence the difference of one.
    EXPECT_LE(std::abs((playing - first) - (last - playing)), 1) << "the playing row in the middle";
    EXPECT_EQ(line(first - 1).substr(4, 4), "Ch 1");
}

TEST_F(PlayScreen, TheViewStopsAtThePatternsEnds) {
    start(100, 40);
    play::Moment moment;
    moment.position.pattern = 5;
    moment.position.row = 0;
    screen_.show(facts(4), moment, pattern(8, 4));
    const int playing = find_line("  0 ");
    ASSERT_GE(playing, 0);
    // The playing row keeps its place, so the lines before the pattern's start are blank and the
    // heading isn't directly above row 0.
    EXPECT_EQ(line(playing - 1), "") << "nothing above row 0";
    EXPECT_EQ(find_line("  7 "), playing + 7);
    EXPECT_EQ(line(playing + 8), "") << "nothing below the last row";
}

TEST_F(PlayScreen, CellsNarrowUntilEveryChannelFitsThenAsManyAsFit) {
    struct Case {
        int columns, channels;
        play::CellWidth width;
        int shown;
    };
    // The row number takes 4 columns and a cell 13, 6 or 3 plus a blank. Eight full cells need 4 +
    // 8 * 14 = 116: too many for 100, fine for 120. With instruments they need 4 + 8 * 7 = 60, an
    // exact fit in 60. For 32 channels even notes alone need 132, so (100 - 4) / 4 = 24 show.
    for (const Case& c :
         {Case{100, 4, play::CellWidth::full, 4}, Case{100, 8, play::CellWidth::note_instrument, 8},
          Case{120, 8, play::CellWidth::full, 8}, Case{60, 8, play::CellWidth::note_instrument, 8},
          Case{100, 32, play::CellWidth::note, 24}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.channels) +
                     " channels");
        start(c.columns, 40);
        play::Moment moment;
        moment.position.pattern = 5;
        moment.position.row = 8;
        const auto cells = pattern(64, c.channels);
        screen_.show(facts(c.channels), moment, cells);
        std::string expected = "  8 ";
        for (int ch = 0; ch < c.shown; ++ch)
            expected += play::cell_text(cells.at(8, ch), c.width) + " ";
        EXPECT_EQ(line(find_line("  8 ")), expected.substr(0, expected.find_last_not_of(' ') + 1));
        TearDown();
    }
}

TEST_F(PlayScreen, OneMeterPerChannelRisingWithItsLevel) {
    start(100, 40);
    play::Moment moment;
    moment.has_levels = true;
    moment.levels[0] = 1.0f;
    moment.levels[1] = 0.5f;
    // Bit c mutes channel c + 1, so this is channel 3, labelled M.
    moment.muted = 1u << 2;
    screen_.show(facts(10), moment, pattern(64, 10));
    const int labels = find_line("1 ");
    ASSERT_GT(labels, 4);
    EXPECT_EQ(line(labels).substr(0, 40), "1   2   M   4   5   6   7   8   9   10");
    // Reads the four lines above the labels from top to bottom; a level of 0.5 fills the lower
    // two, "  ##".
    auto column = [&](int x) {
        std::string bar;
        for (int y = labels - 4; y < labels; ++y)
            bar += static_cast<char>(mvinch(y, x) & A_CHARTEXT);
        return bar;
    };
    EXPECT_EQ(column(0), "####");
    EXPECT_EQ(column(4), "  ##");
    EXPECT_EQ(column(8), "    ");
}

// Impulse Tracker's 64 tracks: meters in two bands of 32 where one band would leave a single
// column each (four bands in 40 columns), every one shown and numbered (the last digit where a
// meter is one column wide), muting the 64th marks it.
TEST_F(PlayScreen, SixtyFourMetersWrapIntoBands) {
    struct Case {
        int columns, bands, step;
    };
    // One band in 100 columns would leave 100 / 64 = 1 column a meter, two bands leave 100 / 32 =
    // 3. In 40 columns two bands still leave 1, so there are four of 16, with 2 columns each.
    for (const Case& c : {Case{100, 2, 3}, Case{200, 1, 3}, Case{64, 2, 2}, Case{40, 4, 2}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns");
        start(c.columns, 40);
        play::Moment moment;
        moment.has_levels = true;
        // Channels 32 and 33 lie on either side of a band's edge wherever there is more than one
        // band.
        moment.levels[31] = 1.0f;
        moment.levels[32] = 0.5f;
        moment.muted = uint64_t{1} << 63;
        screen_.show(facts(64), moment, pattern(64, 64));
        const int first = find_line("1 ");
        ASSERT_GT(first, 4);
        const int per_band = 64 / c.bands;
        for (int band = 0; band < c.bands; ++band) {
            // A band is five lines high: four of meter and one of labels.
            const std::string labels = line(first + band * 5);
            for (int i = 0; i < per_band; ++i) {
                const int channel = band * per_band + i;
                std::string expected = channel == 63 ? "M" : std::to_string(channel + 1);
                if (c.step <= 2 && channel != 63) expected = expected.substr(expected.size() - 1);
                EXPECT_EQ(labels.substr(static_cast<size_t>(i * c.step), expected.size()), expected)
                    << "channel " << channel + 1;
            }
        }
        auto column = [&](int channel) {
            // In 40 columns index 32 is in band 32 / 16 = 2, so its labels are 10 lines below the
            // first and its column is 0.
            const int top = first + channel / per_band * 5;
            const int x = channel % per_band * c.step;
            std::string bar;
            for (int y = top - 4; y < top; ++y) bar += static_cast<char>(mvinch(y, x) & A_CHARTEXT);
            return bar;
        };
        EXPECT_EQ(column(31), "####");
        EXPECT_EQ(column(32), "  ##");
        EXPECT_EQ(column(63), "    ");
        TearDown();
    }
}

// Channels beyond the width are a page away: ] shows the next ones, numbered as they are, [
// comes back; the view never scrolls past the last channel, and a new song starts at its first.
TEST_F(PlayScreen, ThePatternViewScrollsThroughChannels) {
    start(100, 40);
    play::Moment moment;
    moment.position.pattern = 5;
    moment.position.row = 8;
    const auto cells = pattern(64, 64);
    auto shows_from = [&](int channel, int count) {
        std::string expected = "  8 ";
        for (int c = channel; c < channel + count; ++c)
            expected += play::cell_text(cells.at(8, c), play::CellWidth::note,
                                        play::CellStyle::fasttracker) +
                        " ";
        EXPECT_EQ(line(find_line("  8 ")), expected.substr(0, expected.find_last_not_of(' ') + 1));
        const std::string number = std::to_string(channel + 1);
        // Four blanks stand over the row numbers, then each channel number fills a cell's 4
        // columns: "    25  26" when the view starts at channel 25.
        EXPECT_GE(find_line("    " + number + std::string(4 - number.size(), ' ') +
                            std::to_string(channel + 2)),
                  0)
            << "the heading numbers the channels shown";
    };
    screen_.show(facts(64), moment, cells);
    shows_from(0, 24);
    // A page is 24 channels and the last start is 64 - 24 = 40, so 24 + 24 stops at 40 and stays
    // there; going back gives 40 - 24 = 16, then 0.
    for (const auto& [pages, from] :
         {std::pair{1, 24}, {1, 40}, {1, 40}, {-1, 16}, {-1, 0}, {-1, 0}}) {
        screen_.scroll_channels(pages);
        screen_.show(facts(64), moment, cells);
        SCOPED_TRACE("from channel " + std::to_string(from + 1));
        shows_from(from, 24);
    }
    // Scrolled away from the first channel again, so that the return to it for the other file can
    // be seen.
    screen_.scroll_channels(1);
    screen_.show(facts(64), moment, cells);
    shows_from(24, 24);
    play::SongFacts other = facts(64);
    other.file = "songs/other.it";
    screen_.show(other, moment, cells);
    shows_from(0, 24);
}

// The channel cursor shows in reverse on its meter's number and its heading, and the pattern view
// moves just far enough to show it, either way.
TEST_F(PlayScreen, TheCursorIsShownAndKeptInView) {
    start(100, 40);
    play::Moment moment;
    moment.position.pattern = 5;
    moment.position.row = 8;
    moment.has_levels = true;
    const auto cells = pattern(64, 64);
    // The order matters, as each view starts from the one before: 24 is one past channels 0..23
    // and moves the view by one, 50 already lies in 40..63 and moves nothing, 39 moves it back by
    // one.
    for (const auto& [cursor, from] :
         {std::pair{0, 0}, {23, 0}, {24, 1}, {63, 40}, {50, 40}, {39, 39}, {0, 0}}) {
        SCOPED_TRACE("cursor on channel " + std::to_string(cursor + 1));
        moment.cursor = cursor;
        screen_.show_channel(cursor);
        screen_.show(facts(64), moment, cells);
        const std::string number = std::to_string(from + 1);
        const int heading = find_line("    " + number + std::string(4 - number.size(), ' ') +
                                      std::to_string(from + 2));
        ASSERT_GE(heading, 0) << "the view starts at channel " << from + 1;
        for (int i = 0; i < 24; ++i) {
            EXPECT_EQ(highlighted(heading, 4 + i * 4), from + i == cursor)
                << "heading of channel " << from + i + 1;
        }
        // Two bands of 32 meters, three columns each.
        const int labels = find_line("1  2  3 ");
        ASSERT_GT(labels, 0);
        for (int c = 0; c < 64; ++c) {
            // All 64 meters are checked, so a mark left behind by the previous cursor fails too.
            // Index 33 is on the second band's labels, at column 3.
            EXPECT_EQ(highlighted(labels + c / 32 * 5, c % 32 * 3), c == cursor)
                << "meter of channel " << c + 1;
        }
    }
}

TEST_F(PlayScreen, WithoutPatternCellsTheInstrumentsShow) {
    start(100, 40);
    play::Moment moment;
    screen_.show(facts(8), moment, play::PatternCells{});
    const int heading = find_line("Instruments");
    ASSERT_GT(heading, 0);
    EXPECT_EQ(line(heading + 1), " 1 bass");
    EXPECT_EQ(line(heading + 2), " 2 lead");
}

TEST_F(PlayScreen, HeaderProgressAndPosition) {
    start(100, 40);
    play::Moment moment;
    // Filled in the order of the struct's members: order 3, pattern 7, row 21, later speed 6, BPM
    // 125 and the time, 50000 ms.
    moment.position = {3, 7, 21, 0, 6, 125, 50000, 0, 1, 0};
    moment.volume_percent = 80;
    moment.paused = true;
    moment.muted = 0b101;
    screen_.show(facts(8), moment, play::PatternCells{});
    // The title has 11 characters and "song 1/2" has 8; the blanks between push the count to the
    // right edge.
    EXPECT_EQ(line(0), "A test song" + std::string(100 - 11 - 8, ' ') + "song 1/2");
    EXPECT_EQ(line(1), "File     songs/test.xm");
    EXPECT_EQ(
        line(5),
        "Order 3/10  Pattern 7  Row 21  Speed 6  BPM 125  Pass 2  Volume 80%  PAUSED  Muted 1 3");
    const std::string bar = line(4);
    ASSERT_EQ(bar.substr(bar.size() - 11), "0:50 / 1:40");
    // The bar's cells run from column 1 to the one before the bracket, so the bracket's index less
    // one is their number.
    const int width = static_cast<int>(bar.find(']')) - 1;
    int filled = 0;
    for (int x = 1; x <= width; ++x) filled += (mvinch(4, x) & A_REVERSE) != 0;
    // 50000 of 100000 ms is half, rounded down for an odd width.
    EXPECT_EQ(filled, width / 2);
}

TEST_F(PlayScreen, FollowsAResize) {
    start(100, 40);
    play::Moment moment;
    moment.position.pattern = 5;
    screen_.show(facts(8), moment, pattern(64, 8));
    // Lines come first here, unlike in start(): 20 lines of 60 columns. Curses' own size changes
    // with no terminal involved, and the next show() has to lay everything out anew.
    resize_term(20, 60);
    screen_.show(facts(8), moment, pattern(64, 8));
    EXPECT_EQ(line(0), "A test song" + std::string(60 - 11 - 8, ' ') + "song 1/2");
    const int playing = find_line("  0 ");
    ASSERT_GT(playing, 8);
    EXPECT_LT(playing, 19);
    EXPECT_EQ(line(19).rfind("space pause", 0), 0u) << "the key line stays at the bottom";
}

}  // namespace
