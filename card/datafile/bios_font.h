// 256-glyph 8 x 16 fonts in code-page order (byte N draws glyph N), and their raw BIOS file
// layout.
#pragma once

#include <array>
#include <string>

#include "psf_font.h"

namespace yolka::datagen {

using BiosFont = std::array<Glyph, 256>;

struct BiosFontResult {
    BiosFont font{};
    int missing = 0;  // defined bytes the console font could not draw (left blank)
};

// The glyph for a code point: from the console font, or drawn here for the block elements that
// some console fonts leave out.
std::optional<Glyph> glyph_for(const ConsoleFont& font, char32_t code_point);

BiosFontResult make_bios_font(const ConsoleFont& font, const std::array<char32_t, 256>& code_page);

// Writes the 4096-byte file; false on a write error.
bool write_bios_font(const BiosFont& font, const std::string& path);

}  // namespace yolka::datagen
