// The marquee's glyph sheet and the palette object.
#pragma once

#include "image.h"
#include "psf_font.h"

namespace yolka::datagen {

// The characters of the sheet's cells, in order: А..Я without Й, then full stop, comma, hyphen.
std::u32string glyph_sheet_characters();

// One row of 8 x 16 cells on magenta. The ink is shaded from top to bottom and keeps its green
// below full, so that the greeting's three tints (which clear red and push green and blue to the
// ends) come out as three different colours. Fails when the font lacks a character.
std::optional<RgbImage> make_glyph_sheet(const ConsoleFont& font);

// A 16 x 16 picture of indices 0..255 carrying the palette: the 16 classic colours, a 6x6x6
// colour cube and a grey ramp.
IndexedImage make_palette_picture();

}  // namespace yolka::datagen
