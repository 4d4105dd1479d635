// The objects of demo2.dat in Allegro's datafile layout, made from our pictures and glyphs the
// way Allegro's grabber makes them from picture and font files.
#pragma once

#include <optional>
#include <string>

#include "bios_font.h"
#include "datafile_pack.h"
#include "image.h"

namespace yolka::datagen {

// A 24-bit bitmap: depth, width, height, then red, green, blue of each pixel, row by row.
DatafileObject bitmap_object(std::string name, const RgbImage& image);

// The picture's palette, each entry as 6-bit red, green, blue and a zero.
DatafileObject palette_object(std::string name, const IndexedImage& image);

// A one-range mono font of 256 8 x 16 glyphs, byte N drawing glyph N.
DatafileObject bios_font_object(std::string name, const BiosFont& font);

// A font from a grid of cells (the grabber's picture format: a cell's interior is its glyph, the
// first is character 0x20 and the rest follow in order). An 8-bit picture, grid 255, gives a mono
// font whose ink is every non-zero pixel; a 24-bit one, grid yellow, a 24-bit colour font.
// Nullopt when the picture has no cell.
std::optional<DatafileObject> grid_font_object(std::string name, const IndexedImage& image);
std::optional<DatafileObject> grid_font_object(std::string name, const RgbImage& image);

// Bytes kept as they are.
DatafileObject data_object(std::string name, std::string bytes);

}  // namespace yolka::datagen
