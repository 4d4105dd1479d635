/*
 * Composes whole 640x600 frames into memory bitmaps and reads pixels back, either against fixed
 * coordinates or against a second greeting that went through the same steps. The fixture makes a
 * fresh greeting and target for each such test, and compose_frame both draws a frame and moves the
 * greeting's snow and marquee on, so the number of calls matters. The remaining tests need no
 * bitmap: they check the wish's bytes, the key and mouse rules and the flag and counter behind the
 * frame timer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame.h"
#include "test_art.h"
#include "window_loop.h"

namespace {

using yolka_test::is_colour;

class Frame : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        // The depth comes first, because create_bitmap and makecol both work in the colour depth
        // that is current when they are called.
        yolka_test::use_headless_allegro(GetParam());
        set_uformat(U_UTF8);  // what the first frame starts with
        art_ = std::make_unique<yolka_test::TestGreeting>();
        target_.reset(create_bitmap(640, 600));
        clear_to_color(target_.get(), makecol(1, 2, 3));  // anything left over would show
    }
    yolka::Greeting& greeting() { return art_->greeting; }
    std::unique_ptr<yolka_test::TestGreeting> art_;
    yolka_test::BitmapPtr target_;
};

TEST_P(Frame, LinesBarsAndTriangles) {
    BITMAP* t = target_.get();
    yolka::compose_frame(greeting(), t);
    for (int y : {200, 235, 540}) {
        for (int x = 0; x < 640; ++x)
            ASSERT_TRUE(is_colour(t, x, y, 255, 255, 255)) << x << "," << y;
    }
    for (int top : {236, 530}) {
        const int bottom = top + 9;
        for (int x = 1; x <= 639; ++x) {
            EXPECT_TRUE(is_colour(t, x, top, 200, 200, 200));
            EXPECT_TRUE(is_colour(t, x, bottom, 200, 200, 200));
        }
        for (int y = top; y <= bottom; ++y) {
            EXPECT_TRUE(is_colour(t, 1, y, 200, 200, 200));
            EXPECT_TRUE(is_colour(t, 639, y, 200, 200, 200));
            EXPECT_TRUE(is_colour(t, 0, y, 0, 0, 0));
        }
        for (int x = 2; x <= 638; ++x) {
            EXPECT_TRUE(is_colour(t, x, top + 1, 100, 100, 100));
            EXPECT_TRUE(is_colour(t, x, bottom - 1, 100, 100, 100));
        }
        for (int y = top + 1; y <= bottom - 1; ++y) {
            EXPECT_TRUE(is_colour(t, 2, y, 100, 100, 100));
            EXPECT_TRUE(is_colour(t, 638, y, 100, 100, 100));
        }
        // Inside the bar only the triangle is lit.
        int white = 0;
        for (int y = top + 2; y <= bottom - 2; ++y) {
            for (int x = 3; x <= 637; ++x) {
                if (is_colour(t, x, y, 255, 255, 255)) {
                    ++white;
                    EXPECT_TRUE(x >= 310 && x <= 330) << x << "," << y;
                } else {
                    EXPECT_TRUE(is_colour(t, x, y, 0, 0, 0)) << x << "," << y;
                }
            }
        }
        // White is limited to columns 310..330, 21 pixels a row, so more than 30 needs at least
        // two rows: a base line alone would not pass.
        EXPECT_GT(white, 30);
    }
    // Up: apex (320, 239), base 310..330 on row 242. Down: apex (320, 536), base on row 533.
    for (auto [x, y] : {std::pair{320, 239},
                        {310, 242},
                        {330, 242},
                        {320, 241},
                        {320, 536},
                        {310, 533},
                        {330, 533},
                        {320, 534}}) {
        EXPECT_TRUE(is_colour(t, x, y, 255, 255, 255)) << x << "," << y;
    }
    // Points just off each triangle: ten columns or nearly so beside the apex, and one row beyond
    // the base.
    for (auto [x, y] :
         {std::pair{311, 239}, {329, 239}, {320, 243}, {311, 536}, {329, 536}, {320, 532}}) {
        EXPECT_TRUE(is_colour(t, x, y, 0, 0, 0)) << x << "," << y;
    }
}

// The pictures are 155, 330 and 155 pixels wide, 640 together, and fill rows 10..149. Testing
// their corner pixels catches a shift or a wrong width of a single pixel. The captions start on
// row 150, directly below.
TEST_P(Frame, PicturesCaptionsAndWish) {
    BITMAP* t = target_.get();
    yolka::compose_frame(greeting(), t);
    for (int x = 0; x < 640; ++x) EXPECT_TRUE(is_colour(t, x, 9, 0, 0, 0)) << x;
    struct {
        int x0, x1, r, g, b;
    } pictures[] = {{0, 154, 255, 0, 0}, {155, 484, 0, 255, 0}, {485, 639, 0, 0, 255}};
    for (auto p : pictures) {
        for (int x : {p.x0, p.x1}) {
            for (int y : {10, 149}) EXPECT_TRUE(is_colour(t, x, y, p.r, p.g, p.b)) << x << "," << y;
        }
    }
    // The block font draws every character but the space as a solid 8x16 cell.
    const int white = makecol(255, 255, 255);
    // Captions take the font's own colours; a one-colour test font has none, so any ink counts.
    EXPECT_NE(getpixel(t, 5, 150), 0);  // "Tolvene" from x = 5
    // Seven cells of 8 pixels from x = 5 end at column 60, and sixteen rows from 150 end at 165.
    // Column 61 must be black again.
    EXPECT_NE(getpixel(t, 5 + 7 * 8 - 1, 165), 0);
    EXPECT_EQ(getpixel(t, 5 + 7 * 8, 150), 0);
    EXPECT_EQ(getpixel(t, 4, 150), 0);
    EXPECT_NE(getpixel(t, 252, 150), 0);  // "and"
    EXPECT_EQ(getpixel(t, 252 + 3 * 8, 150), 0);
    EXPECT_NE(getpixel(t, 470, 150), 0);  // "Vantoro"
    EXPECT_EQ(getpixel(t, 469, 150), 0);
    EXPECT_EQ(getpixel(t, 540, 180), white);  // "team"
    EXPECT_EQ(getpixel(t, 540 + 31, 195), white);
    EXPECT_EQ(getpixel(t, 540 + 32, 180), 0);
    // The wish: 60 glyphs from (50, 215), its second byte a space.
    EXPECT_EQ(getpixel(t, 49, 215), 0);
    EXPECT_EQ(getpixel(t, 50, 215), white);
    EXPECT_EQ(getpixel(t, 58, 220), 0);
    EXPECT_EQ(getpixel(t, 50 + 60 * 8 - 1, 230), white);
    EXPECT_EQ(getpixel(t, 50 + 60 * 8, 230), 0);
    EXPECT_EQ(getpixel(t, 50, 214), 0);
}

// The flake lies on a white line, so grey 150 at its place proves that snow is drawn after the
// lines. Pixel 322 is beyond the flake and still white. The same single call must also add a
// flake, advance the marquee and draw the panel.
TEST_P(Frame, SnowIsDrawnOverEverything) {
    BITMAP* t = target_.get();
    greeting().snowflakes.push_back(std::make_unique<yolka::Snowflake>());
    yolka::Snowflake& flake = *greeting().snowflakes.back();
    flake.x = 320;
    flake.y = 540;  // on the lower white line
    flake.brightness = 150;
    greeting().marquee.marquee_position = 0.0;
    greeting().panel.readme_lines = {"#", "#"};
    yolka::compose_frame(greeting(), t);
    EXPECT_TRUE(is_colour(t, 320, 540, 150, 150, 150));
    EXPECT_TRUE(is_colour(t, 319, 540, 150, 150, 150));
    EXPECT_TRUE(is_colour(t, 322, 540, 255, 255, 255));
    EXPECT_EQ(greeting().snowflakes.size(), 2u);                   // one more was born
    EXPECT_NEAR(greeting().marquee.marquee_position, 0.1, 1e-12);  // the marquee advanced
    EXPECT_TRUE(is_colour(t, 23, 264, 255, 255, 255));             // the panel was drawn
}

// A backdrop is only a shortcut: frames built on it equal frames drawn whole, while the panel
// stands, moves by fractions of a line, jumps and is clamped.
// The snow's numbers are the greeting's own: two runs draw the same frames, whenever they run.
TEST_P(Frame, AFrameDependsOnlyOnTheFramesBeforeIt) {
    yolka_test::TestGreeting other_art;
    yolka::Greeting& other = other_art.greeting;
    yolka_test::BitmapPtr other_frame(create_bitmap(640, 600));
    for (int frame = 0; frame < 300; ++frame) {
        yolka::compose_frame(greeting(), target_.get());
        yolka::compose_frame(other, other_frame.get());
    }
    // Without any flakes the two runs would agree even if their random numbers did not.
    ASSERT_GT(greeting().snowflakes.size(), 0u);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(getpixel(target_.get(), x, y), getpixel(other_frame.get(), x, y))
                << x << "," << y;
    }
}

// One greeting has a backdrop bitmap and the other has none, so the second draws everything each
// time and serves as the reference. Both keep their state from one position to the next, which
// lets a stale backdrop show up as differing pixels.
TEST_P(Frame, BackdropGivesTheFramesThatDrawingWholeGives) {
    yolka::Greeting& built = greeting();
    yolka_test::TestGreeting whole_art;
    yolka::Greeting& whole = whole_art.greeting;
    ASSERT_TRUE(yolka::backdrop_fits(built.art));
    yolka_test::BitmapPtr backdrop(create_bitmap(640, 600));
    built.backdrop = backdrop.get();
    std::vector<std::string> lines;
    // Neighbouring lines differ in width and in whether a second word follows, as in "#### ##" for
    // i = 3, so a panel that is off by one line changes pixels.
    for (int i = 0; i < 40; ++i)
        lines.push_back(std::string(i % 7 + 1, '#') + (i % 2 ? " ##" : ""));
    built.panel.readme_lines = whole.panel.readme_lines = lines;
    yolka_test::BitmapPtr whole_frame(create_bitmap(640, 600));

    // Repeated values let the panel stand still. With 40 lines End would go to 22, so 55.0 and
    // -2.0 are beyond the two ends, and the positions after the frame must agree as well.
    const double positions[] = {0.0, 0.0, 0.3, 0.3, 0.4, 7.0, 7.0, 55.0, 55.0, -2.0, 12.65};
    unsigned seed = 1;
    for (double position : positions) {
        built.panel.scroll_position = whole.panel.scroll_position = position;
        // Both generators restart from the same seed before each frame, so any difference comes
        // from the backdrop and not from the snow.
        built.snow_random = whole.snow_random = yolka::SnowRandom(seed);
        yolka::compose_frame(built, target_.get());
        yolka::compose_frame(whole, whole_frame.get());
        ++seed;
        int differing = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 640; ++x)
                differing += getpixel(target_.get(), x, y) != getpixel(whole_frame.get(), x, y);
        }
        EXPECT_EQ(differing, 0) << "at position " << position;
        EXPECT_EQ(built.panel.scroll_position, whole.panel.scroll_position) << position;
    }
    EXPECT_EQ(built.marquee.marquee_position, whole.marquee.marquee_position);
    EXPECT_EQ(built.snowflakes.size(), whole.snowflakes.size());
}

TEST(GreetingLine, SixtyBytesOfWindows1251) {
    const std::string_view wish = yolka::greeting_line;
    ASSERT_EQ(wish.size(), 60u);
    // "С Новым годом!" in Windows-1251, then the wish that all wishes come true.
    EXPECT_EQ(wish.substr(0, 14), "\xD1 \xCD\xEE\xE2\xFB\xEC \xE3\xEE\xE4\xEE\xEC!");
    EXPECT_EQ(wish.back(), '!');
    // In Windows-1251 the letters А..я fill 0xC0..0xFF, while Ё and ё lie below that range and
    // would fail here. The loop variable is unsigned because a plain char may be negative for
    // these bytes.
    for (unsigned char c : wish) EXPECT_TRUE(c < 0x80 ? c >= 0x20 : c >= 0xC0) << int(c);
}

// Page keys move by 10 lines and arrows by 0.1. Page Up from 5.0 gives -5.0, so apply_key itself
// does not clamp. End gives lines - 18 but not less than 0: 30 lines give 12, 19 give 1, and 18 or
// fewer give 0.
TEST(Keys, ScancodesMoveTheScrollPosition) {
    struct {
        int scancode;
        std::size_t lines;
        double after;  // from 5.0
        bool leaves;
    } cases[] = {{KEY_ESC, 30, 5.0, true},
                 {KEY_PGUP, 30, -5.0, false},
                 {KEY_PGDN, 30, 15.0, false},
                 {KEY_UP, 30, 4.9, false},
                 {KEY_DOWN, 30, 5.1, false},
                 {KEY_SPACE, 30, 5.0, false},
                 {KEY_LEFT, 30, 5.0, false},
                 {0, 30, 5.0, false},
                 // Home and End: the first page, and the last, whose last line is at the bottom.
                 {KEY_HOME, 30, 0.0, false},
                 {KEY_END, 30, 12.0, false},
                 {KEY_END, 18, 0.0, false},
                 {KEY_END, 19, 1.0, false},
                 {KEY_END, 3, 0.0, false},
                 {KEY_END, 0, 0.0, false}};
    EXPECT_EQ(KEY_ESC, 59);
    EXPECT_EQ(KEY_PGUP, 80);
    EXPECT_EQ(KEY_PGDN, 81);
    EXPECT_EQ(KEY_UP, 84);
    EXPECT_EQ(KEY_DOWN, 85);
    for (auto c : cases) {
        double scroll = 5.0;
        EXPECT_EQ(yolka::apply_key(c.scancode, scroll, c.lines), c.leaves) << c.scancode;
        EXPECT_DOUBLE_EQ(scroll, c.after) << c.scancode << " with " << c.lines << " lines";
    }
}

// The button value must be exactly 1; 3 and 2 on row 240 count as no bar. The rows tested put the
// edges at 236 and 244 for the upper bar and 531 and 539 for the lower, so rows 245 and 530,
// though part of the drawn bars, give 0.
TEST(Mouse, ArrowBarsAreOnlyTheRowsInsideTheirOutlines) {
    struct {
        int buttons, y, bar;
    } cases[] = {{1, 235, 0}, {1, 236, -1}, {1, 244, -1}, {1, 245, 0}, {1, 530, 0}, {1, 531, 1},
                 {1, 539, 1}, {1, 540, 0},  {1, 400, 0},  {3, 240, 0}, {2, 240, 0}, {0, 535, 0}};
    for (auto c : cases) {
        EXPECT_EQ(yolka::arrow_bar_held(c.buttons, c.y), c.bar) << c.buttons << " at " << c.y;
    }
}

TEST(FrameTimer, TickMarksAFrameDueAndCountsItself) {
    yolka::frame_pending = false;
    // The counter is global and keeps its value between tests, so the check is relative to what it
    // was before the tick.
    const uint32_t ticks = yolka::frame_ticks.load();
    yolka::frame_timer_tick();
    EXPECT_TRUE(yolka::frame_pending.load());
    EXPECT_EQ(yolka::frame_ticks.load(), ticks + 1);
    static_assert(sizeof(yolka::frame_pending) == 1);
    EXPECT_TRUE(yolka::frame_pending.is_lock_free());
    // The flag is global too; left set, it would tell later code in this process that a frame is
    // due.
    yolka::frame_pending = false;
}

INSTANTIATE_TEST_SUITE_P(Depths, Frame, ::testing::Values(16, 32));

}  // namespace
