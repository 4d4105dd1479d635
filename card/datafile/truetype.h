// Rendering text from TrueType fonts with FreeType into coverage maps (0..255 per pixel).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace yolka::datagen {

struct Coverage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> values;

    Coverage() = default;
    Coverage(int w, int h) : width(w), height(h), values(std::size_t(w) * h, 0) {}
    // Zero outside the map.
    std::uint8_t get(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : values[std::size_t(y) * width + x];
    }
    std::uint8_t& at(int x, int y) { return values[std::size_t(y) * width + x]; }
};

struct GlyphImage {
    Coverage coverage;
    int left = 0, top = 0;  // bitmap origin relative to the pen on the baseline (top is upward)
    int advance = 0;        // whole pixels
};

class TrueTypeFont {
  public:
    // Opens a face at a pixel size; `slant` shears glyphs (0.2 leans them right by a fifth of
    // their height), for an oblique look from an upright face. `mono` renders hinted one-bit
    // glyphs (coverage 0 or 255), crisper than a threshold on smoothed ones at small sizes.
    static std::unique_ptr<TrueTypeFont> open(const std::string& path, int pixel_size,
                                              double slant = 0.0, bool mono = false);
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    int ascender() const;   // pixels above the baseline
    int descender() const;  // pixels below the baseline (positive)
    std::optional<GlyphImage> glyph(char32_t code_point) const;

    // A whole line of text, its baseline at `baseline()` rows from the top; kerning applied.
    Coverage line(const std::u32string& text, int& baseline) const;

  private:
    TrueTypeFont() = default;
    struct Impl;
    Impl* impl_ = nullptr;
};

}  // namespace yolka::datagen
