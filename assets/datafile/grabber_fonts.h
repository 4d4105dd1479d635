// Fonts in the grid-of-cells picture format that Allegro's `dat` tool grabs: one row of cells for
// the characters 0x20..0x7E, cells framed by a grid colour.
#pragma once

#include "image.h"
#include "truetype.h"

namespace yolka::datagen {

// Colour font for the makers' captions: gold-to-red letters with a dark rim, edges shaded
// toward black (the captions are drawn on black), magenta paper. 24-bit, yellow grid.
RgbImage make_caption_font(const TrueTypeFont& face);

// One-colour font (ink index 1, paper 0, grid 255): 8-bit, so `dat` makes it a mono font.
IndexedImage make_mono_font(const TrueTypeFont& face);

}  // namespace yolka::datagen
