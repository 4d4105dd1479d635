// Headless Allegro for the viewer's tests: a memory-only system, small fonts and pictures made
// in the test, and pixel helpers.
#ifndef YOLKA_TESTS_VIEWER_TEST_ART_H
#define YOLKA_TESTS_VIEWER_TEST_ART_H

#include <allegro.h>

#include <memory>
#include <string>

#include "frame.h"

namespace yolka_test {

struct BitmapDeleter {
    void operator()(BITMAP* bmp) const { destroy_bitmap(bmp); }
};
using BitmapPtr = std::unique_ptr<BITMAP, BitmapDeleter>;
struct FontDeleter {
    void operator()(FONT* f) const { destroy_font(f); }
};
using FontPtr = std::unique_ptr<FONT, FontDeleter>;

// Starts Allegro without a display and sets the colour depth for new bitmaps.
void use_headless_allegro(int depth);

// An 8x16 font whose glyph for '#' is a solid block and whose other glyphs are empty, or,
// with every_glyph_solid, a font where every byte but the space is a solid block.
FontPtr block_font(bool every_glyph_solid = false);

// A 272x16 glyph sheet: every cell solid in colour (200, 100, 48) but its left column, which
// is the mask colour.
BitmapPtr test_glyph_sheet();

inline constexpr int sheet_red = 200, sheet_green = 100, sheet_blue = 48;

BitmapPtr solid_bitmap(int w, int h, int r, int g, int b);

// A greeting made from the helpers above, owning its art: headers in red, green and blue, block
// fonts, the test sheet and its three tinted copies; the marquee shows the stored texts.
class TestGreeting {
  public:
    TestGreeting();
    yolka::Greeting greeting;

  private:
    FontPtr blocks_, panel_font_;
    BitmapPtr left_, middle_, right_, sheet_;
    BitmapPtr tinted_[3];
};

bool is_colour(BITMAP* bmp, int x, int y, int r, int g, int b);
int count_pixels_not_black(BITMAP* bmp, int x0, int y0, int x1, int y1);

}  // namespace yolka_test

#endif
