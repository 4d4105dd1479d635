// Reading 8-pixel-wide console fonts (PSF1 and PSF2, gzip-compressed or plain) with their
// Unicode tables, so glyphs can be picked by code point.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace yolka::datagen {

// One 8 x 16 glyph: a byte per row, the most significant bit is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

struct ConsoleFont {
    std::vector<Glyph> glyphs;
    std::unordered_map<char32_t, std::size_t> by_code_point;

    // The glyph drawn for a code point, if the font has one.
    std::optional<Glyph> find(char32_t code_point) const;
};

// Loads an 8 x 16 console font; fails (with a reason in `error`) for other sizes, for fonts
// without a Unicode table and for damaged files.
std::optional<ConsoleFont> load_console_font(const std::string& path, std::string& error);

}  // namespace yolka::datagen
