/*
 * Draws the scrolling text row into memory bitmaps and checks where its characters land and in
 * which colours. The fixture tints one glyph sheet into three, one for each text segment. A test
 * sets the segments and marquee_position, and marquee_step then draws the row from that position
 * and afterwards adds 0.1 to it, so a picture belongs to the position before the call. The first
 * test checks the stored texts themselves, whose lengths and leading spaces the later positions
 * rely on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "marquee.h"
#include "test_art.h"

namespace {

using yolka_test::BitmapPtr;

TEST(MarqueeTexts, LengthsLeadingSpacesAndCharacters) {
    const std::size_t lengths[] = {314, 75, 47};
    const std::size_t leading[] = {14, 11, 9};
    std::size_t total = 0;
    for (int s = 0; s < 3; ++s) {
        const std::string_view text = yolka::marquee_texts[s];
        EXPECT_EQ(text.size(), lengths[s]);
        // Leading spaces fix where each segment's first letter stands in the joined text: 14, then
        // 314 + 11 = 325, then 314 + 75 + 9 = 398.
        EXPECT_EQ(text.find_first_not_of(' '), leading[s]);
        EXPECT_NE(text.back(), ' ');
        for (unsigned char c : text) {
            const bool capital = c >= 0xC0 && c <= 0xDF && c != 0xC9;  // А..Я without Й
            EXPECT_TRUE(capital || c == ' ' || c == ',' || c == '.' || c == '-')
                << "segment " << s << " byte " << int(c);
        }
        total += text.size();
    }
    EXPECT_EQ(total, 436u);
}

// The marquee holds plain pointers to the tinted sheets, which the fixture owns. It is declared
// after them and so is destroyed before them.
class Marquee : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        yolka_test::use_headless_allegro(GetParam());
        target_.reset(create_bitmap(640, 600));
        clear_bitmap(target_.get());
        sheet_ = yolka_test::test_glyph_sheet();
        for (int i = 0; i < 3; ++i) {
            tinted_[i].reset(create_bitmap(sheet_->w, sheet_->h));
            yolka::tint_glyph_sheet(sheet_.get(), tinted_[i].get(), yolka::marquee_tints[i][0],
                                    yolka::marquee_tints[i][1], yolka::marquee_tints[i][2]);
            marquee_.sheets[i] = tinted_[i].get();
        }
    }
    void set_segments(std::string a, std::string b, std::string c) {
        marquee_.segments = {std::move(a), std::move(b), std::move(c)};
    }
    // Left edge of the first glyph ink in the marquee row, or -1.
    int first_ink_column() {
        for (int x = 0; x < 640; ++x) {
            // Black is 0 at both depths and getpixel gives -1 outside a bitmap, so neither counts
            // as ink.
            if (getpixel(target_.get(), x, 555) > 0) return x;
        }
        return -1;
    }
    BitmapPtr target_, sheet_, tinted_[3];
    yolka::Marquee marquee_;
};

// The sheet's glyph colour (200, 100, 48) with each tint applied.
const int tinted_colours[3][3] = {{0, 100, 48}, {0, 255, 48}, {0, 255, 0}};

// The sheet has 34 cells of 8 pixels, 272 in all. Magenta is Allegro's mask colour at these
// depths; if tinting changed it, the cells' backgrounds would no longer be skipped when drawn.
TEST_P(Marquee, TintKeepsMaskAndSetsChannels) {
    for (int i = 0; i < 3; ++i) {
        BITMAP* sheet = marquee_.sheets[i];
        ASSERT_EQ(sheet->w, 272);
        for (int cell = 0; cell < 34; ++cell) {
            EXPECT_EQ(getpixel(sheet, 8 * cell, 5), makecol(255, 0, 255));
            const int* c = tinted_colours[i];
            EXPECT_TRUE(yolka_test::is_colour(sheet, 8 * cell + 4, 5, c[0], c[1], c[2]));
        }
    }
}

// Й (0xC9) shares cell 8 with И, so the letters after it move down by one: 0xDF is 31 past 0xC0
// but has cell 30. The three punctuation marks follow, and -1 means that there is no cell.
TEST_P(Marquee, CellsOfCharacters) {
    struct {
        unsigned char c;
        int cell;
    } cases[] = {{0xC0, 0}, {0xC8, 8}, {0xCA, 9}, {0xDF, 30}, {'.', 31}, {',', 32},
                 {'-', 33}, {0xC9, 8}, {'!', -1}, {0xA8, -1}, {0xBF, -1}};
    for (auto [c, cell] : cases) EXPECT_EQ(yolka::marquee_cell(c), cell) << int(c);
}

TEST_P(Marquee, CharactersDrawnAsSpecified) {
    BITMAP* target = target_.get();
    BITMAP* sheet = marquee_.sheets[2];
    const int green = makecol(0, 255, 0);

    yolka::draw_marquee_char(target, sheet, 100, 550, 0xC1);  // Б, cell 1: glyph at x 101..107
    EXPECT_EQ(getpixel(target, 100, 550), 0);                 // masked column stays
    EXPECT_EQ(getpixel(target, 101, 550), green);
    EXPECT_EQ(getpixel(target, 107, 565), green);
    EXPECT_EQ(yolka_test::count_pixels_not_black(target, 0, 540, 639, 599), 7 * 16);

    clear_bitmap(target);
    // None of these leaves a pixel, though two of them, 0xA8 and '!', have no cell in the sheet
    // and are not spaces.
    for (int c : {0x20, 0x21, 0x22, 0xA8, 0x01}) {
        yolka::draw_marquee_char(target, sheet, 100, 550, static_cast<unsigned char>(c));
    }
    EXPECT_EQ(yolka_test::count_pixels_not_black(target, 0, 0, 639, 599), 0);

    // A Latin letter comes from the default font, in white, five pixels lower.
    yolka::draw_marquee_char(target, sheet, 100, 550, 'H');
    EXPECT_EQ(yolka_test::count_pixels_not_black(target, 0, 0, 639, 554), 0);
    EXPECT_GT(yolka_test::count_pixels_not_black(target, 100, 555, 107, 562), 0);
    for (int y = 555; y < 563; ++y) {
        for (int x = 100; x < 108; ++x) {
            const int p = getpixel(target, x, y);
            EXPECT_TRUE(p == 0 || p == makecol(255, 255, 255));
        }
    }
}

// The expected pairs are the first character shown and the pixels it has slid. Characters stand 10
// pixels apart, so the pair (0, 7) puts the ink at 50 - 7 + 1 = 44. Eight additions of 0.1 give
// slightly less than 0.8, so the ninth frame repeats 7 and the tenth goes to 9. A position
// computed as frame / 10 would not match this table.
TEST_P(Marquee, FirstThirteenFramesSlideAsTheRunningSumSays) {
    set_segments("     \xC0", "", "");  // one letter at text index 5
    const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6},
                                            {0, 7}, {0, 7}, {0, 9}, {0, 9}, {1, 0}, {1, 1}};
    for (auto [first, offset] : expected) {
        clear_bitmap(target_.get());
        yolka::marquee_step(target_.get(), marquee_);
        // The letter's cell starts with a masked column, so its ink begins one pixel in.
        EXPECT_EQ(first_ink_column(), 10 * (5 - first) - offset + 1) << first << "," << offset;
    }
}

TEST_P(Marquee, SegmentsSwitchColourBetweenNeighbours) {
    set_segments("\xC0\xC1", "\xC2\xC3", "\xC4.");
    yolka::marquee_step(target_.get(), marquee_);
    EXPECT_NEAR(marquee_.marquee_position, 0.1, 1e-12);
    // Sixty-four characters at 10 pixels fill the row. The joined text is six characters long, two
    // for each sheet, so j = 7 is character 1 again and takes the first colour.
    for (int j = 0; j < 64; ++j) {
        const int* c = tinted_colours[(j % 6) / 2];
        EXPECT_TRUE(yolka_test::is_colour(target_.get(), 10 * j + 4, 558, c[0], c[1], c[2])) << j;
    }
}

TEST_P(Marquee, StoredTextRepeatsEvery436Characters) {
    for (int i = 0; i < 3; ++i) marquee_.segments[i] = std::string(yolka::marquee_texts[i]);
    // Around the joins the colours change: segment 0 ends at index 313, segment 1 starts with
    // its spaces and shows its first letter at index 325, segment 2's first letter is at 398.
    marquee_.marquee_position = 300.0;
    yolka::marquee_step(target_.get(), marquee_);
    const int* c0 = tinted_colours[0];
    const int* c1 = tinted_colours[1];
    const int* c2 = tinted_colours[2];
    BITMAP* t = target_.get();
    EXPECT_TRUE(yolka_test::is_colour(t, 10 * 13 + 4, 558, c0[0], c0[1], c0[2]));
    // Columns 140..249 are characters 314 to 324, the eleven spaces that open segment 1.
    EXPECT_EQ(yolka_test::count_pixels_not_black(t, 140, 550, 249, 565), 0);
    EXPECT_TRUE(yolka_test::is_colour(t, 10 * 25 + 4, 558, c1[0], c1[1], c1[2]));
    EXPECT_TRUE(yolka_test::is_colour(t, 10 * 63 + 4, 558, c1[0], c1[1], c1[2]));
    clear_bitmap(t);
    marquee_.marquee_position = 398.0;
    yolka::marquee_step(t, marquee_);
    EXPECT_TRUE(yolka_test::is_colour(t, 4, 558, c2[0], c2[1], c2[2]));
    // Index 436 wraps to the 14 leading spaces of segment 0.
    EXPECT_EQ(yolka_test::count_pixels_not_black(t, 380, 550, 519, 565), 0);
    // Slot 52 is character 398 + 52 = 450, which wraps to 14, the first letter of segment 0.
    EXPECT_TRUE(yolka_test::is_colour(t, 10 * 52 + 4, 558, c0[0], c0[1], c0[2]));

    // 4,360 frames later the row shows what a position 436 characters earlier shows.
    marquee_.marquee_position = 0.0;
    for (int frame = 0; frame < 4360; ++frame) yolka::marquee_step(t, marquee_);
    const double later = marquee_.marquee_position;
    EXPECT_NEAR(later, 436.0, 1e-9);
    clear_bitmap(t);
    yolka::marquee_step(t, marquee_);
    BitmapPtr earlier_row(create_bitmap(640, 600));
    clear_bitmap(earlier_row.get());
    // Subtracting from the real sum keeps its rounding error in both positions. Starting from an
    // exact 0.0 could slide the row by a different pixel.
    marquee_.marquee_position = later - 436.0;
    yolka::marquee_step(earlier_row.get(), marquee_);
    int differing = 0;
    for (int y = 540; y < 600; ++y) {
        for (int x = 0; x < 640; ++x)
            differing += getpixel(t, x, y) != getpixel(earlier_row.get(), x, y);
    }
    EXPECT_EQ(differing, 0);
    // Two empty rows would be equal as well, so some ink must be there.
    EXPECT_GT(yolka_test::count_pixels_not_black(t, 0, 540, 639, 599), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, Marquee, ::testing::Values(16, 32));

}  // namespace
