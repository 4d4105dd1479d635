/*
 * Turns a console font and a byte-to-Unicode table into 256 glyphs in byte order, and writes them
 * out as raw rows. make_bios_font looks up each defined byte through glyph_for, which prefers the
 * font's own glyph and falls back to the shapes in block_element. A byte without a glyph keeps the
 * zeroed rows it started with.
 */
#include "bios_font.h"

#include <fstream>

namespace yolka::datagen {

namespace {

std::optional<Glyph> block_element(char32_t code_point) {
    Glyph g{};
    switch (code_point) {
        case U'\u2580':  // upper half
            for (int y = 0; y < 8; ++y) g[y] = 0xFF;
            return g;
        case U'\u2584':  // lower half
            for (int y = 8; y < 16; ++y) g[y] = 0xFF;
            return g;
        case U'\u2588':  // full block
            g.fill(0xFF);
            return g;
        case U'\u258C':  // left half
            g.fill(0xF0);
            return g;
        case U'\u2590':  // right half
            g.fill(0x0F);
            return g;
        case U'\u2591':  // light shade, a quarter of the pixels
            // Each row lights two of eight pixels, and the odd rows are shifted by two columns so
            // the dots do not line up.
            for (int y = 0; y < 16; ++y) g[y] = (y % 2) ? 0x22 : 0x88;
            return g;
        case U'\u2592':  // medium shade, a checkerboard
            for (int y = 0; y < 16; ++y) g[y] = (y % 2) ? 0x55 : 0xAA;
            return g;
        case U'\u2593':  // dark shade, three quarters
            for (int y = 0; y < 16; ++y) g[y] = (y % 2) ? 0xDD : 0x77;
            return g;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<Glyph> glyph_for(const ConsoleFont& font, char32_t code_point) {
    if (auto g = font.find(code_point)) return g;
    return block_element(code_point);
}

BiosFontResult make_bios_font(const ConsoleFont& font, const std::array<char32_t, 256>& code_page) {
    BiosFontResult result;
    for (int b = 0; b < 256; ++b) {
        // An undefined byte stays blank without being counted as missing.
        if (code_page[b] == 0) continue;
        if (auto g = glyph_for(font, code_page[b]))
            result.font[b] = *g;
        else
            ++result.missing;
    }
    return result;
}

bool write_bios_font(const BiosFont& font, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (const Glyph& g : font) out.write(reinterpret_cast<const char*>(g.data()), g.size());
    // Flushing before the state is tested lets a late write error, like a failed open, come back
    // as false.
    return static_cast<bool>(out.flush());
}

}  // namespace yolka::datagen
