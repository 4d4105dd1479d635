/*
 * Renders a typeface into a single row of framed cells, once in shaded colour and once in plain
 * ink and paper. Both makers first measure all the cells, since the picture's width must be known
 * before it is created, then place each glyph's coverage in its cell and turn coverage into
 * pixels. The measuring and the drawing walk the same list of cells, so their widths and one-pixel
 * grid steps have to agree.
 */
#include "grabber_fonts.h"

#include <algorithm>
#include <cmath>

namespace yolka::datagen {

namespace {

constexpr char32_t first_char = 0x20, last_char = 0x7E;
constexpr Rgb grid_yellow{255, 255, 0}, paper_magenta{255, 0, 255};

struct CellGlyph {
    GlyphImage glyph;
    int width;  // cell interior
};

// A missing character still gets a cell, because a cell's position in the row tells which
// character it is.
std::vector<CellGlyph> cell_glyphs(const TrueTypeFont& face, int padding) {
    std::vector<CellGlyph> cells;
    for (char32_t c = first_char; c <= last_char; ++c) {
        GlyphImage g = face.glyph(c).value_or(GlyphImage{});
        // Takes the larger of the advance and the ink's right edge, so overhanging letters are not
        // cut. With advance 10, left 1, ink 11 wide and padding 1, the width is 12 + 2 = 14. The 1
        // keeps empty glyphs from giving an empty cell.
        int width = std::max({g.advance, g.left + g.coverage.width, 1}) + 2 * padding;
        cells.push_back({g, width});
    }
    return cells;
}

// Coverage of one glyph placed in a cell of the given interior size, pen at (padding, baseline).
Coverage place(const CellGlyph& cell, int height, int padding, int baseline) {
    Coverage out(cell.width, height);
    const Coverage& c = cell.glyph.coverage;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // The glyph's top counts upward from the baseline while rows count downward: with
            // baseline 21 and top 15, the ink starts at row 6.
            int tx = padding + cell.glyph.left + x, ty = baseline - cell.glyph.top + y;
            // Ink left of the cell, from a negative left bearing for instance, or beyond its
            // height is dropped.
            if (tx >= 0 && ty >= 0 && tx < out.width && ty < out.height)
                out.at(tx, ty) = c.get(x, y);
        }
    return out;
}

// Gives a at t = 0 and b at t = 1, rounding each channel: 255 toward 190 at 0.5 gives 223. t must
// stay within 0 to 1, or a channel could leave the byte range.
Rgb mix(Rgb a, Rgb b, double t) {
    auto m = [t](int u, int v) { return std::uint8_t(std::lround(u + (v - u) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

}  // namespace

RgbImage make_caption_font(const TrueTypeFont& face) {
    const int padding = 1;  // room for the rim
    const int height = face.ascender() + face.descender() + 2 * padding;
    const int baseline = padding + face.ascender();
    auto cells = cell_glyphs(face, padding);
    int width = 1;
    // One grid column at the far left, then each cell brings its own right-hand column: interiors
    // of 7 and 9 make 1 + 8 + 10 = 19.
    for (const auto& c : cells) width += c.width + 1;
    RgbImage image(width, height + 2, grid_yellow);

    // Letter colours from the cap height down to the baseline; the descenders keep the last.
    auto cap = face.glyph(U'H');
    const int cap_top = baseline - (cap ? cap->top : face.ascender());
    const Rgb top{255, 244, 150}, middle{255, 190, 40}, bottom{222, 60, 24}, rim{70, 14, 0};

    int x0 = 1;
    for (const auto& cell : cells) {
        Coverage ink = place(cell, height, padding, baseline);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < cell.width; ++x) {
                // The strongest coverage among the pixel and its eight neighbours, which spreads
                // the letter by one pixel to form the rim. At the cell's border this asks ink for
                // coordinates one step outside it.
                int around = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        around = std::max<int>(around, ink.get(x + dx, y + dy));
                // With cap_top 5 and baseline 25, row 10 gives t = 0.25, halfway from top to
                // middle. The inner max avoids dividing by zero.
                double t =
                    std::clamp(double(y - cap_top) / std::max(1, baseline - cap_top), 0.0, 1.0);
                Rgb letter = t < 0.5 ? mix(top, middle, t * 2) : mix(middle, bottom, t * 2 - 1);
                Rgb pixel;
                // Faint surroundings stay pure paper, as a blend with magenta would show as a
                // coloured fringe. Elsewhere around fades black into the rim colour and ink then
                // lays the letter over it: around 255 with ink 0 is pure rim.
                if (around < 40)
                    pixel = paper_magenta;
                else
                    pixel = mix(mix(Rgb{}, rim, around / 255.0), letter, ink.get(x, y) / 255.0);
                image.at(x0 + x, 1 + y) = pixel;
            }
        x0 += cell.width + 1;
    }
    return image;
}

// No padding is needed, as these letters have no rim.
IndexedImage make_mono_font(const TrueTypeFont& face) {
    const int height = face.ascender() + face.descender();
    const int baseline = face.ascender();
    auto cells = cell_glyphs(face, 0);
    int width = 1;
    for (const auto& c : cells) width += c.width + 1;
    IndexedImage image(width, height + 2, 255);
    image.palette[1] = {255, 255, 255};
    image.palette[255] = {255, 255, 0};

    int x0 = 1;
    for (const auto& cell : cells) {
        Coverage ink = place(cell, height, 0, baseline);
        // A hard threshold in place of shading: coverage 112 becomes ink and 111 paper, so no
        // third index appears inside a cell.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < cell.width; ++x)
                image.at(x0 + x, 1 + y) = ink.get(x, y) >= 112 ? 1 : 0;
        x0 += cell.width + 1;
    }
    return image;
}

}  // namespace yolka::datagen
