/*
 * Draws a one-row sheet of console glyphs in shaded ink and, separately, an indexed picture that
 * shows each palette index once. The character list decides both the sheet's width and the cell a
 * glyph lands in, so changing its order or length moves the cells.
 */
#include "glyph_sheet.h"

namespace yolka::datagen {

std::u32string glyph_sheet_characters() {
    std::u32string chars;
    // The 32 letters less one, plus three marks, make 34 cells and a sheet 272 pixels wide.
    for (char32_t c = U'А'; c <= U'Я'; ++c)
        if (c != U'Й') chars += c;
    return chars + U".,-";
}

std::optional<RgbImage> make_glyph_sheet(const ConsoleFont& font) {
    const std::u32string chars = glyph_sheet_characters();
    RgbImage sheet(8 * int(chars.size()), 16, Rgb{255, 0, 255});
    for (std::size_t n = 0; n < chars.size(); ++n) {
        auto glyph = font.find(chars[n]);
        if (!glyph) return std::nullopt;
        for (int y = 0; y < 16; ++y) {
            // Down the 16 rows green falls from 176 to 86 and blue from 255 to 210.
            Rgb ink{255, std::uint8_t(176 - 6 * y), std::uint8_t(255 - 3 * y)};
            for (int x = 0; x < 8; ++x)
                if ((*glyph)[y] & (0x80 >> x)) sheet.at(8 * int(n) + x, y) = ink;
        }
    }
    return sheet;
}

IndexedImage make_palette_picture() {
    IndexedImage picture(16, 16);
    static const Rgb classic[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                    {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                    {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) picture.palette[i] = classic[i];
    const std::uint8_t level[6] = {0, 51, 102, 153, 204, 255};
    // Steps r, g, b of 0..5 land at index 16 + 36r + 6g + b, so (5, 0, 0) is 196.
    for (int i = 0; i < 216; ++i)
        picture.palette[16 + i] = {level[i / 36], level[(i / 6) % 6], level[i % 6]};
    for (int i = 0; i < 24; ++i) {
        // The last grey gets 17 more, 8 + 230 + 17 = 255, so the ramp ends in white.
        std::uint8_t v = std::uint8_t(8 + 10 * i + (i == 23 ? 17 : 0));
        picture.palette[232 + i] = {v, v, v};
    }
    for (int i = 0; i < 256; ++i) picture.pixels[i] = std::uint8_t(i);
    return picture;
}

}  // namespace yolka::datagen
