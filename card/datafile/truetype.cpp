/*
 * Renders single glyphs and whole lines of text through FreeType into coverage maps. Opening a
 * font sets its size and slant once, and later glyph loads use both. Each load overwrites the
 * face's one glyph slot, so glyph() copies the bitmap out before returning. line() first places
 * the glyphs to learn the width, then draws them into one map. Even the const methods change the
 * face, so one font must not be used by two threads at once.
 */
#include "truetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace yolka::datagen {

struct TrueTypeFont::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool mono = false;
};

std::unique_ptr<TrueTypeFont> TrueTypeFont::open(const std::string& path, int pixel_size,
                                                 double slant, bool mono) {
    // The constructor is private, so std::make_unique can't call it.
    std::unique_ptr<TrueTypeFont> font(new TrueTypeFont);
    font->impl_ = new Impl;
    font->impl_->mono = mono;
    // FreeType calls return 0 on success. On a failed step the destructor releases whatever was
    // already opened.
    if (FT_Init_FreeType(&font->impl_->library)) return nullptr;
    if (FT_New_Face(font->impl_->library, path.c_str(), 0, &font->impl_->face)) return nullptr;
    if (FT_Set_Pixel_Sizes(font->impl_->face, 0, pixel_size)) return nullptr;
    if (slant != 0.0) {
        // Matrix entries are 16.16 fixed point, with 0x10000 as 1. A slant of 0.2 becomes 13107,
        // which moves each point right by a fifth of its height above the baseline.
        FT_Matrix shear{0x10000, static_cast<FT_Fixed>(slant * 0x10000), 0, 0x10000};
        FT_Set_Transform(font->impl_->face, &shear, nullptr);
    }
    return font;
}

TrueTypeFont::~TrueTypeFont() {
    if (!impl_) return;
    // The face belongs to the library, so it is released first.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
    delete impl_;
}

int TrueTypeFont::ascender() const {
    // Metrics are in 1/64 pixel; adding 63 rounds up, so 1000 gives 16 rows.
    return (impl_->face->size->metrics.ascender + 63) >> 6;
}
int TrueTypeFont::descender() const {
    // FreeType counts down from the baseline as negative, hence the sign change.
    return (-impl_->face->size->metrics.descender + 63) >> 6;
}

std::optional<GlyphImage> TrueTypeFont::glyph(char32_t code_point) const {
    FT_Face face = impl_->face;
    FT_UInt index = FT_Get_Char_Index(face, code_point);
    if (index == 0) return std::nullopt;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return std::nullopt;
    const FT_Bitmap& bm = face->glyph->bitmap;
    GlyphImage out;
    out.coverage = Coverage(bm.width, bm.rows);
    for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x) out.coverage.at(x, y) = bm.buffer[y * bm.pitch + x];
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    // Adding 32 rounds to the nearest pixel: 600 / 64 = 9.4 gives 9.
    out.advance = (face->glyph->advance.x + 32) >> 6;
    return out;
}

Coverage TrueTypeFont::line(const std::u32string& text, int& baseline) const {
    FT_Face face = impl_->face;
    struct Placed {
        GlyphImage glyph;
        int x;
    };
    std::vector<Placed> placed;
    int pen = 0, min_x = 0, max_x = 0;
    FT_UInt previous = 0;
    for (char32_t c : text) {
        FT_UInt index = FT_Get_Char_Index(face, c);
        // Kerning applies only between two neighbours that the font has; an unknown character
        // resets the pair.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (!FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern))
                pen += (kern.x + 32) >> 6;
        }
        previous = index;
        auto g = glyph(c);
        if (!g) continue;
        min_x = std::min(min_x, pen + g->left);
        // The advance counts as well as the ink, so a trailing space still widens the line.
        max_x = std::max({max_x, pen + g->left + g->coverage.width, pen + g->advance});
        placed.push_back({*g, pen});
        pen += g->advance;
    }
    baseline = ascender();
    Coverage out(max_x - min_x, ascender() + descender());
    for (const Placed& p : placed) {
        const Coverage& c = p.glyph.coverage;
        // Subtracting min_x moves a glyph that reaches left of the starting pen position back
        // inside the map.
        int ox = p.x + p.glyph.left - min_x, oy = baseline - p.glyph.top;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                int tx = ox + x, ty = oy + y;
                if (tx < 0 || ty < 0 || tx >= out.width || ty >= out.height) continue;
                // Where neighbouring glyphs overlap, the stronger coverage wins, so an empty
                // corner can't erase ink.
                out.at(tx, ty) = std::max(out.at(tx, ty), c.get(x, y));
            }
    }
    return out;
}

}  // namespace yolka::datagen
