/*
 * Turns TrueType glyphs into rows of framed cells, once in shaded colour and once in one flat ink.
 * Both makers measure every cell first, size the picture from the sum, then place each glyph's
 * coverage in its cell and colour it pixel by pixel. The width queries go through the same
 * measuring function with the same padding, so they agree with the cells that are drawn.
 */
#include "grabber_fonts.h"

#include <algorithm>
#include <cmath>

#include "code_page.h"

namespace yolka::datagen {

namespace {

constexpr Rgb grid_yellow{255, 255, 0}, paper_magenta{255, 0, 255};

struct CellGlyph {
    GlyphImage glyph;
    int width;  // cell interior
};

CellGlyph cell_glyph(const TrueTypeFont& face, char32_t c, int padding) {
    GlyphImage g = c ? face.glyph(c).value_or(GlyphImage{}) : GlyphImage{};
    // The ink may reach past the advance, so the wider of the two counts. With advance 7, left 1,
    // ink 8 wide and padding 1 the cell is max(7, 9, 1) + 2 = 11. The 1 keeps an empty glyph's
    // cell from vanishing.
    int width = std::max({g.advance, g.left + g.coverage.width, 1}) + 2 * padding;
    return {g, width};
}

std::vector<CellGlyph> cell_glyphs(const TrueTypeFont& face,
                                   const std::vector<char32_t>& characters, int padding) {
    std::vector<CellGlyph> cells;
    for (char32_t c : characters) cells.push_back(cell_glyph(face, c, padding));
    return cells;
}

constexpr int caption_padding = 1;  // room for the rim

// Coverage of one glyph placed in a cell of the given interior size, pen at (padding, baseline).
Coverage place(const CellGlyph& cell, int height, int padding, int baseline) {
    Coverage out(cell.width, height);
    const Coverage& c = cell.glyph.coverage;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int tx = padding + cell.glyph.left + x, ty = baseline - cell.glyph.top + y;
            // Ink left of the cell, as with a negative left bearing, or above or below it is cut
            // off.
            if (tx >= 0 && ty >= 0 && tx < out.width && ty < out.height)
                out.at(tx, ty) = c.get(x, y);
        }
    return out;
}

Rgb mix(Rgb a, Rgb b, double t) {
    auto m = [t](int u, int v) { return std::uint8_t(std::lround(u + (v - u) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

}  // namespace

std::vector<char32_t> grabber_font_characters(bool cyrillic) {
    std::vector<char32_t> characters;
    for (char32_t c = 0x20; c <= 0x7E; ++c) characters.push_back(c);
    if (!cyrillic) return characters;
    // Windows-1251 is what iconv everywhere knows; without it there would be no Cyrillic text.
    const auto table = code_page_to_unicode("CP1251");
    // 0x7F is included although the plain set stops before it, because a cell's place is its byte
    // minus 0x20 and a gap would shift every later letter.
    for (int b = 0x7F; b <= 0xFF; ++b) characters.push_back(table ? (*table)[b] : 0);
    return characters;
}

int caption_cell_width(const TrueTypeFont& face, char32_t c) {
    return cell_glyph(face, c, caption_padding).width;
}

int mono_cell_width(const TrueTypeFont& face, char32_t c) {
    return cell_glyph(face, c, 0).width;
}

RgbImage make_caption_font(const TrueTypeFont& face, const std::vector<char32_t>& characters) {
    const int padding = caption_padding;
    const int height = face.ascender() + face.descender() + 2 * padding;
    const int baseline = padding + face.ascender();
    auto cells = cell_glyphs(face, characters, padding);
    int width = 1;
    // Each cell brings the grid column to its right; the initial 1 is the column before the first
    // cell.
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
                // The strongest ink among the pixel and its eight neighbours widens the letter by
                // one pixel, which makes the rim. The padding leaves room for it.
                int around = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        around = std::max<int>(around, ink.get(x + dx, y + dy));
                // 0 at the cap height, 1 at the baseline; the max avoids a division by zero.
                double t =
                    std::clamp(double(y - cap_top) / std::max(1, baseline - cap_top), 0.0, 1.0);
                Rgb letter = t < 0.5 ? mix(top, middle, t * 2) : mix(middle, bottom, t * 2 - 1);
                Rgb pixel;
                // Faint fringes become pure paper, since a blend with magenta would no longer
                // match the paper colour.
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

IndexedImage make_mono_font(const TrueTypeFont& face, const std::vector<char32_t>& characters) {
    const int height = face.ascender() + face.descender();
    const int baseline = face.ascender();
    auto cells = cell_glyphs(face, characters, 0);
    int width = 1;
    for (const auto& c : cells) width += c.width + 1;
    IndexedImage image(width, height + 2, 255);
    image.palette[1] = {255, 255, 255};
    image.palette[255] = {255, 255, 0};

    int x0 = 1;
    for (const auto& cell : cells) {
        Coverage ink = place(cell, height, 0, baseline);
        // A hard threshold: the picture has no shades between ink and paper.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < cell.width; ++x)
                image.at(x0 + x, 1 + y) = ink.get(x, y) >= 112 ? 1 : 0;
        x0 += cell.width + 1;
    }
    return image;
}

}  // namespace yolka::datagen
