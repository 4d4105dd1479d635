// Fonts in the grid-of-cells picture format of Allegro's grabber, which our packer reads as it
// does: one row of cells, the first for the character 0x20 and one code after the other, cells
// framed by a grid colour.
#pragma once

#include <vector>

#include "image.h"
#include "truetype.h"

namespace yolka::datagen {

// The characters of the cells: those of the bytes 0x20..0x7E, or, with the Cyrillic letters,
// 0x20..0xFF of Windows-1251 (a byte it leaves undefined gets an empty cell).
std::vector<char32_t> grabber_font_characters(bool cyrillic);

// Colour font for the makers' captions: gold-to-red letters with a dark rim, edges shaded
// toward black (the captions are drawn on black), magenta paper. 24-bit, yellow grid.
RgbImage make_caption_font(const TrueTypeFont& face, const std::vector<char32_t>& characters);

// One-colour font (ink index 1, paper 0, grid 255): 8-bit, so it packs as a mono font.
IndexedImage make_mono_font(const TrueTypeFont& face, const std::vector<char32_t>& characters);

// The width of one character's cell, which is how far Allegro moves on after drawing it.
int caption_cell_width(const TrueTypeFont& face, char32_t c);
int mono_cell_width(const TrueTypeFont& face, char32_t c);

}  // namespace yolka::datagen
