// The three-coloured Cyrillic marquee sliding along the bottom of the window.
#ifndef YOLKA_VIEWER_MARQUEE_H
#define YOLKA_VIEWER_MARQUEE_H

#include <allegro.h>

#include <array>
#include <string>
#include <string_view>

#include "card_texts.h"

namespace yolka {

inline constexpr int marquee_glyph_width = 8;
inline constexpr int marquee_glyph_height = 16;
inline constexpr int marquee_pitch = 10;
inline constexpr int marquee_visible_chars = 64;
inline constexpr int marquee_y = 550;

struct Marquee {
    std::array<BITMAP*, 3> sheets{};      // tinted copies of the glyph sheet
    std::array<std::string, 3> segments;  // the card's texts, Windows-1251
    double marquee_position = 0.0;        // in characters
};

// Red, green and blue factors of the three sheets: each channel to 0, kept, or to 255.
inline constexpr double marquee_tints[3][3] = {{-1, 0, 0}, {-1, 1, 0}, {-1, 1, -1}};

// Makes target (same size as source) a copy of source with every non-mask pixel tinted.
void tint_glyph_sheet(BITMAP* source, BITMAP* target, double red, double green, double blue);

// Draws one character with its top-left corner at (x, y); spaces and bytes without a cell draw
// nothing, ASCII letters and digits come from the default font.
void draw_marquee_char(BITMAP* target, BITMAP* sheet, int x, int y, unsigned char c);

// The sheet cell of a byte, or -1 when the byte has none to the left of the sheet.
int marquee_cell(unsigned char c);

// Draws 64 characters at y = 550 from the current position, then advances a tenth.
void marquee_step(BITMAP* target, Marquee& marquee);

}  // namespace yolka

#endif
