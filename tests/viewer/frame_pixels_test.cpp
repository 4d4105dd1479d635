// The window as RGBA: converting only what a frame changed gives the bytes of a whole conversion.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "driven_loop.h"
#include "frame.h"
#include "frame_pixels.h"
#include "test_art.h"

namespace {

class FramePixels : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        yolka_test::use_headless_allegro(GetParam());
        art_ = std::make_unique<yolka_test::TestGreeting>();
        back_buffer_.reset(create_bitmap(yolka::window_width, yolka::back_buffer_height));
        clear_bitmap(back_buffer_.get());
        greeting().back_buffer = back_buffer_.get();
        greeting().panel.readme_lines.assign(60, "# ## ###");
    }
    yolka::Greeting& greeting() { return art_->greeting; }
    BITMAP* back() { return back_buffer_.get(); }

    std::unique_ptr<yolka_test::TestGreeting> art_;
    yolka_test::BitmapPtr back_buffer_;
};

using Change = std::function<void(BITMAP*, yolka::DrivenLoop&)>;

struct Step {
    const char* what;
    Change change;
};

// Each changes the window in its own way; the last ones touch single pixels at the ends of the
// groups of four that are compared at once, and change them back.
const Step steps[] = {
    {"the first frame", [](BITMAP*, yolka::DrivenLoop& loop) { loop.tick(); }},
    {"forty steps of snow and marquee",
     [](BITMAP*, yolka::DrivenLoop& loop) {
         for (int i = 0; i < 40; ++i) loop.tick();
     }},
    {"Page Down", [](BITMAP*, yolka::DrivenLoop& loop) { loop.key(KEY_PGDN); }},
    {"End, then a step",
     [](BITMAP*, yolka::DrivenLoop& loop) {
         loop.key(KEY_END);
         loop.tick();
     }},
    {"two wheel notches up, then a step",
     [](BITMAP*, yolka::DrivenLoop& loop) {
         loop.wheel(-2);
         loop.tick();
     }},
    {"the first pixel of a group",
     [](BITMAP* bmp, yolka::DrivenLoop&) { putpixel(bmp, 0, 0, makecol(1, 2, 3)); }},
    {"the last pixel of a group",
     [](BITMAP* bmp, yolka::DrivenLoop&) { putpixel(bmp, 7, 300, makecol(250, 4, 9)); }},
    {"the middle pixels of a group",
     [](BITMAP* bmp, yolka::DrivenLoop&) {
         putpixel(bmp, 637, 569, makecol(8, 200, 16));
         putpixel(bmp, 638, 569, makecol(8, 200, 17));
     }},
    {"the same pixels back",
     [](BITMAP* bmp, yolka::DrivenLoop&) {
         putpixel(bmp, 0, 0, 0);
         putpixel(bmp, 7, 300, 0);
         putpixel(bmp, 637, 569, 0);
         putpixel(bmp, 638, 569, 0);
     }},
    {"a row below the window",
     [](BITMAP* bmp, yolka::DrivenLoop&) {
         hline(bmp, 0, yolka::window_height + 5, 639, makecol(255, 255, 255));
     }},
    {"the whole window",
     [](BITMAP* bmp, yolka::DrivenLoop&) { clear_to_color(bmp, makecol(90, 60, 30)); }},
    {"a step after it", [](BITMAP*, yolka::DrivenLoop& loop) { loop.tick(); }},
};

TEST_P(FramePixels, OnlyTheChangedPixelsAreConvertedAndTheBytesAreThoseOfAWholeConversion) {
    constexpr std::size_t size =
        static_cast<std::size_t>(yolka::window_width) * yolka::window_height * 4;
    yolka::DrivenLoop loop(greeting());
    std::vector<uint8_t> changes(size, 0x5A);
    std::vector<uint8_t> whole(size);
    std::vector<uint16_t> shown;
    for (const Step& step : steps) {
        step.change(back(), loop);
        yolka::window_rgba_changes(back(), shown, changes.data());
        yolka::window_rgba(back(), whole.data());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < size; ++i) differing += changes[i] != whole[i];
        EXPECT_EQ(differing, 0u) << step.what;
        // Only the greeting's own depth is followed pixel by pixel.
        EXPECT_EQ(shown.size(),
                  GetParam() == 16 ? std::size_t{yolka::window_width} * yolka::window_height : 0u)
            << step.what;
    }
}

// A conversion that kept the old bytes where the colour changed would fail above; this one shows
// that unchanged pixels are not touched at all: bytes put over them stay. Only the greeting's
// own depth converts pixel by pixel; other depths convert the whole window.
class FramePixelsOwnDepth : public FramePixels {};

TEST_P(FramePixelsOwnDepth, PixelsThatKeepTheirColourAreLeftAsTheyAre) {
    constexpr std::size_t size =
        static_cast<std::size_t>(yolka::window_width) * yolka::window_height * 4;
    yolka::DrivenLoop loop(greeting());
    loop.tick();
    std::vector<uint8_t> rgba(size);
    std::vector<uint16_t> shown;
    yolka::window_rgba_changes(back(), shown, rgba.data());
    rgba[0] = 0x11;                        // pixel (0, 0), unchanged below
    rgba[(300 * 640 + 4) * 4 + 1] = 0x22;  // pixel (4, 300), changed below
    putpixel(back(), 4, 300, makecol(255, 255, 255));
    yolka::window_rgba_changes(back(), shown, rgba.data());
    EXPECT_EQ(rgba[0], 0x11);
    EXPECT_EQ(rgba[(300 * 640 + 4) * 4 + 1], getg16(makecol(255, 255, 255)));
}

INSTANTIATE_TEST_SUITE_P(Depths, FramePixels, ::testing::Values(16, 32));
INSTANTIATE_TEST_SUITE_P(Depth16, FramePixelsOwnDepth, ::testing::Values(16));

}  // namespace
