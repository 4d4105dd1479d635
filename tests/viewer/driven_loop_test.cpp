// The loop as a page or a script drives it: the desktop's rules, step by step.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "driven_loop.h"
#include "test_art.h"

namespace {

class DrivenLoop : public ::testing::Test {
  protected:
    // Allegro is set up at 16 bits per pixel before any bitmap is made, because create_bitmap
    // takes the current colour depth.
    void SetUp() override {
        yolka_test::use_headless_allegro(16);
        art_ = std::make_unique<yolka_test::TestGreeting>();
        back_buffer_.reset(create_bitmap(640, 600));
        // The greeting gets a plain pointer; the fixture keeps ownership of the bitmap.
        greeting().back_buffer = back_buffer_.get();
        // Forty lines with 18 showing put the lowest scroll position at 40 - 18 = 22, which the
        // End key test relies on.
        greeting().panel.readme_lines.assign(40, "#");
    }
    yolka::Greeting& greeting() { return art_->greeting; }
    double scroll() { return greeting().panel.scroll_position; }

    std::unique_ptr<yolka_test::TestGreeting> art_;
    yolka_test::BitmapPtr back_buffer_;
};

TEST_F(DrivenLoop, EachStepOfTheClockComposesOneFrame) {
    yolka::DrivenLoop loop(greeting());
    EXPECT_FALSE(loop.take_window_changed());
    for (int i = 1; i <= 5; ++i) {
        loop.tick();
        EXPECT_EQ(loop.frames(), static_cast<uint32_t>(i));
        EXPECT_TRUE(loop.take_window_changed());
        // Taking the flag clears it, so a second call without a new frame gives false.
        EXPECT_FALSE(loop.take_window_changed());
    }
    EXPECT_EQ(greeting().snowflakes.size(), 5u);
}

TEST_F(DrivenLoop, AKeyMovesThePanelAndComposesAFrameAtOnce) {
    yolka::DrivenLoop loop(greeting());
    loop.tick();
    loop.key(KEY_PGDN);
    EXPECT_EQ(loop.frames(), 2u);
    EXPECT_EQ(scroll(), 10.0);
    for (int i = 0; i < 3; ++i) loop.key(KEY_DOWN);
    EXPECT_EQ(loop.frames(), 5u);
    // Added step by step because the comparison is exact and 0.1 has no exact binary form; 10.3
    // could differ in the last bit.
    EXPECT_EQ(scroll(), 10.0 + 0.1 + 0.1 + 0.1);
    loop.key(KEY_END);
    EXPECT_EQ(scroll(), 22.0);
    loop.key(KEY_A);  // no function, but a frame all the same
    // One tick, Page Down, three Downs, End and A make seven.
    EXPECT_EQ(loop.frames(), 7u);
    loop.key(KEY_HOME);
    EXPECT_EQ(scroll(), 0.0);
}

TEST_F(DrivenLoop, TheWheelMovesThreeLinesANotchWithoutAFrame) {
    yolka::DrivenLoop loop(greeting());
    // Positive notches scroll down here, the reverse of the mouse z count that run_frame_loop
    // reads.
    loop.wheel(2);
    EXPECT_EQ(scroll(), 6.0);
    loop.wheel(-1);
    EXPECT_EQ(scroll(), 3.0);
    EXPECT_EQ(loop.frames(), 0u);
}

TEST_F(DrivenLoop, AHeldArrowBarStepsATenthAtOnceAndEveryStepOfTheClock) {
    yolka::DrivenLoop loop(greeting());
    greeting().panel.scroll_position = 5.0;
    loop.pointer(100, 240, 1);  // on the upper bar
    EXPECT_NEAR(scroll(), 4.9, 1e-9);
    for (int i = 0; i < 10; ++i) loop.tick();
    EXPECT_NEAR(scroll(), 3.9, 1e-9);
    loop.pointer(100, 240, 0);
    for (int i = 0; i < 10; ++i) loop.tick();
    EXPECT_NEAR(scroll(), 3.9, 1e-9);
    loop.pointer(100, 535, 1);  // on the lower bar
    loop.tick();
    // From 3.9, the press adds a tenth and the tick another.
    EXPECT_NEAR(scroll(), 4.1, 1e-9);
}

TEST_F(DrivenLoop, EscapeEndsItForGood) {
    yolka::DrivenLoop loop(greeting());
    loop.tick();
    loop.key(KEY_ESC);
    EXPECT_TRUE(loop.ended());
    loop.tick();
    loop.key(KEY_PGDN);
    // Only the first tick's frame counts: Escape composes none, and later ticks and keys are
    // ignored.
    EXPECT_EQ(loop.frames(), 1u);
    EXPECT_EQ(scroll(), 0.0);
}

}  // namespace
