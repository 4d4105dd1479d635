/*
 * Supplies the drawing tests with Allegro running without a display and with fonts and bitmaps
 * made on the spot. use_headless_allegro has to run first, since new bitmaps and makecol both
 * follow the depth it sets. TestGreeting owns its pieces and puts plain pointers to them into its
 * greeting, which is thus usable as long as the object lives.
 */
#include "test_art.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace yolka_test {

void use_headless_allegro(int depth) {
    static bool started = false;
    if (!started) {
        // A failed start returns from here with started still false, so the next call tries again.
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        started = true;
    }
    set_color_depth(depth);
}

FontPtr block_font(bool every_glyph_solid) {
    // A BIOS-style font file: 256 glyphs of 16 rows, one byte a row.
    unsigned char glyphs[256 * 16] = {};
    for (int c = 0; c < 256; ++c) {
        const bool solid = every_glyph_solid ? c != ' ' : c == '#';
        if (!solid) continue;
        // Glyph c begins at byte c * 16, so '#' (35) fills bytes 560 to 575.
        for (int row = 0; row < 16; ++row) glyphs[c * 16 + row] = 0xFF;
    }
    char path[] = "/tmp/yolka_font_XXXXXX.fnt";
    // The 4 is the length of ".fnt"; load_font chooses its reader by that extension.
    const int fd = mkstemps(path, 4);
    if (fd < 0) return nullptr;
    const bool written = write(fd, glyphs, sizeof glyphs) == static_cast<ssize_t>(sizeof glyphs);
    close(fd);
    FontPtr loaded(written ? load_font(path, nullptr, nullptr) : nullptr);
    // The font is in memory by now, and the file goes whether or not loading worked.
    std::remove(path);
    return loaded;
}

BitmapPtr solid_bitmap(int w, int h, int r, int g, int b) {
    BitmapPtr bmp(create_bitmap(w, h));
    clear_to_color(bmp.get(), makecol(r, g, b));
    return bmp;
}

BitmapPtr test_glyph_sheet() {
    BitmapPtr sheet = solid_bitmap(272, 16, sheet_red, sheet_green, sheet_blue);
    for (int cell = 0; cell < 34; ++cell) {
        vline(sheet.get(), cell * 8, 0, 15, makecol(255, 0, 255));
    }
    return sheet;
}

TestGreeting::TestGreeting()
    : blocks_(block_font(true)),
      panel_font_(block_font(false)),
      left_(solid_bitmap(155, 140, 255, 0, 0)),
      middle_(solid_bitmap(330, 140, 0, 255, 0)),
      right_(solid_bitmap(155, 140, 0, 0, 255)),
      sheet_(test_glyph_sheet()) {
    yolka::GreetingArt& art = greeting.art;
    art.team_font = blocks_.get();
    art.caption_font = blocks_.get();
    art.greeting_font = blocks_.get();
    art.panel_font = panel_font_.get();
    art.header_left = left_.get();
    art.header_middle = middle_.get();
    art.header_right = right_.get();
    art.glyph_sheet = sheet_.get();
    for (int i = 0; i < 3; ++i) {
        tinted_[i].reset(create_bitmap(sheet_->w, sheet_->h));
        yolka::tint_glyph_sheet(sheet_.get(), tinted_[i].get(), yolka::marquee_tints[i][0],
                                yolka::marquee_tints[i][1], yolka::marquee_tints[i][2]);
        greeting.marquee.sheets[i] = tinted_[i].get();
        greeting.marquee.segments[i] = std::string(yolka::marquee_texts[i]);
    }
}

bool is_colour(BITMAP* bmp, int x, int y, int r, int g, int b) {
    // Both sides are packed colours; at 16 bits close shades are equal, such as red 200 and 201.
    return getpixel(bmp, x, y) == makecol(r, g, b);
}

int count_pixels_not_black(BITMAP* bmp, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        // getpixel gives -1 outside the bitmap, which the test for > 0 leaves out like black.
        for (int x = x0; x <= x1; ++x) count += getpixel(bmp, x, y) > 0 ? 1 : 0;
    }
    return count;
}

}  // namespace yolka_test
