/*
 * Draws a strip of text that moves left by a tenth of a character per step, reading three segments
 * as one endless loop, each from its own tinted sheet. The sheets must be prepared with
 * tint_glyph_sheet before the first step. The position is never wrapped; only the character index
 * is reduced to the loop's length.
 */
#include "marquee.h"

#include <cstdint>

namespace yolka {

namespace {

// Factors from -1 to 1 keep the result within 0 to 255: for c = 100, 0.5 gives 177 and -0.5 gives
// 50.
int tint_channel(int c, double factor) {
    const double change = factor > 0 ? (255 - c) * factor : c * factor;
    return c + static_cast<int>(change);
}

bool drawn_with_default_font(unsigned char c) {
    // The "C" locale's letters and digits, spelled out so no locale can widen them.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c == '/' || c == ':' || c == '\\' || c == '_' || c == '~';
}

}  // namespace

void tint_glyph_sheet(BITMAP* source, BITMAP* target, double red, double green, double blue) {
    // The plain copy comes first so that mask pixels, skipped below, are in target too and stay
    // transparent to masked_blit.
    blit(source, target, 0, 0, 0, 0, target->w, target->h);
    const int mask = makecol(255, 0, 255);
    for (int x = 0; x < target->w; ++x) {
        for (int y = 0; y < target->h; ++y) {
            const int pixel = getpixel(source, x, y);
            if (pixel == mask) continue;
            putpixel(target, x, y,
                     makecol(tint_channel(getr(pixel), red), tint_channel(getg(pixel), green),
                             tint_channel(getb(pixel), blue)));
        }
    }
}

int marquee_cell(unsigned char c) {
    switch (c) {
        case '.':
            return 31;
        case ',':
            return 32;
        case '-':
            return 33;
        default:
            break;
    }
    // Й has no cell of its own; the texts write И for it, and so does the drawing.
    if (c == 0xC9) return 8;
    // The letters after the gap move down one cell: 0xC8 is cell 8, 0xCA is cell 9 and 0xDF is
    // cell 30, just before the full stop's.
    if (c >= 0xCA) return c - 193;
    if (c >= 0xC0) return c - 192;
    return -1;
}

void draw_marquee_char(BITMAP* target, BITMAP* sheet, int x, int y, unsigned char c) {
    if (drawn_with_default_font(c)) {
        textprintf_ex(target, font, x, y + 5, makecol(255, 255, 255), 0, "%c", c);
        return;
    }
    if (c == ' ') return;
    const int cell = marquee_cell(c);
    // Cells off either side of the sheet have nothing to show.
    if (cell < 0 || (cell + 1) * marquee_glyph_width > sheet->w) return;
    masked_blit(sheet, target, cell * marquee_glyph_width, 0, x, y, marquee_glyph_width,
                marquee_glyph_height);
}

void marquee_step(BITMAP* target, Marquee& marquee) {
    std::size_t cycle = 0;
    for (const std::string& segment : marquee.segments) cycle += segment.size();

    // At position 12.35 the first character is number 12 and the strip is shifted left by 3
    // pixels, a tenth of a character being one pixel of the pitch.
    const auto first = static_cast<int64_t>(marquee.marquee_position);
    const int offset = static_cast<int>((marquee.marquee_position - first) * 10.0);
    // With no text at all the modulo would divide by zero; the position still advances.
    if (cycle > 0) {
        for (int j = 0; j < marquee_visible_chars; ++j) {
            auto index = static_cast<std::size_t>(first + j);
            if (index >= cycle) index %= cycle;
            std::size_t segment = 0;
            // The index is below the sum of the sizes, so this ends within the segments and passes
            // over empty ones. With sizes 314, 75 and 47, index 320 becomes character 6 of segment
            // 1.
            while (index >= marquee.segments[segment].size()) {
                index -= marquee.segments[segment].size();
                ++segment;
            }
            draw_marquee_char(target, marquee.sheets[segment], marquee_pitch * j - offset,
                              marquee_y,
                              static_cast<unsigned char>(marquee.segments[segment][index]));
        }
    }
    marquee.marquee_position += 0.1;
}

}  // namespace yolka
