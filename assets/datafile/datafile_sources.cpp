/*
 * Turns the fonts and the card's texts into nine files on disk and returns their names and kinds
 * in the order they must be packed. Fonts are loaded and the glyph sheet and header pictures made
 * before the first write, so an unusable font leaves the folder as it was. After that each file
 * joins the list only once it is written, and the first failure ends the run; files already
 * written then stay in the folder. The order of the write calls is the order of the objects, so
 * moving one renumbers the objects after it.
 */
#include "datafile_sources.h"

#include "bios_font.h"
#include "code_page.h"
#include "glyph_sheet.h"
#include "grabber_fonts.h"
#include "psf_font.h"

namespace yolka::datagen {

namespace {

// Looks up the Unicode value of each code of the page and lets the console font supply the glyphs
// in that order. It sets error itself, because it can fail in two ways: an unknown page or a file
// that cannot be written.
bool make_code_page_font(const ConsoleFont& font, const char* code_page, const std::string& path,
                         std::string& error) {
    auto table = code_page_to_unicode(code_page);
    if (!table) {
        error = std::string("iconv does not know ") + code_page;
        return false;
    }
    // A console font without some of the page's characters still serves: they stay blank.
    if (!write_bios_font(make_bios_font(font, *table).font, path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

// Size 28 is also what callers measure caption texts with, so a change here alters both the drawn
// font and the measured widths.
std::unique_ptr<TrueTypeFont> open_caption_face(const std::string& sans_bold) {
    return TrueTypeFont::open(sans_bold, 28);
}

// One colour, slanted, small enough to sit between the captions and the line at y = 200.
std::unique_ptr<TrueTypeFont> open_under_face(const std::string& sans_bold) {
    return TrueTypeFont::open(sans_bold, 15, 0.2, true);
}

std::unique_ptr<TrueTypeFont> open_lettering_face(const std::string& serif_bold) {
    return TrueTypeFont::open(serif_bold, lettering_size);
}

std::optional<std::vector<DatafileSource>> write_datafile_sources(const DatafileFonts& fonts,
                                                                  const DatafileCard& card,
                                                                  const std::string& folder,
                                                                  std::string& error) {
    const std::string out = folder + "/";
    std::vector<DatafileSource> sources;
    // Takes the result of a write that has already happened, records the file or sets the error,
    // and hands ok back so that calls can be chained.
    auto written = [&](bool ok, const char* name, const char* kind) {
        if (!ok) error = "cannot write " + out + name;
        if (ok) sources.push_back({name, kind});
        return ok;
    };

    auto console = load_console_font(fonts.console, error);
    if (!console) {
        // The loader has put its reason in error; the path is added in front of it.
        error = fonts.console + ": " + error;
        return std::nullopt;
    }
    // Both faces come from the same font file at different sizes, so a single message naming that
    // file covers either failure.
    auto under = open_under_face(fonts.sans_bold);
    auto caption = open_caption_face(fonts.sans_bold);
    if (!under || !caption) {
        error = "cannot open " + fonts.sans_bold;
        return std::nullopt;
    }
    auto sheet = make_glyph_sheet(*console);
    if (!sheet) {
        error = fonts.console + " lacks a letter of the glyph sheet";
        return std::nullopt;
    }
    // Yields three pictures at once, but they are written apart: the middle one as object 4, the
    // right and left ones as objects 7 and 8.
    auto pictures = paint_header_pictures({fonts.serif_bold, fonts.sans_bold}, card.header);
    if (!pictures) {
        error = "cannot open the fonts of the header pictures";
        return std::nullopt;
    }

    const std::string panel = "d5_panel_cp866.fnt", greeting = "d6_greeting_cp1251.fnt";
    // The || chain stops at the first failed write, so later pictures are neither rendered nor
    // recorded and error keeps naming the file that failed.
    if (!written(write_bmp(make_mono_font(*under, grabber_font_characters(card.cyrillic_under)),
                           out + "d0_team.bmp"),
                 "d0_team.bmp", "FONT") ||
        !written(
            write_bmp(make_caption_font(*caption, grabber_font_characters(card.cyrillic_captions)),
                      out + "d1_caption.bmp"),
            "d1_caption.bmp", "FONT") ||
        !written(write_bmp(make_palette_picture(), out + "d2_palette.bmp"), "d2_palette.bmp",
                 "PAL") ||
        !written(write_bmp(*sheet, out + "d3_sheet.bmp"), "d3_sheet.bmp", "BMP") ||
        !written(write_bmp(pictures->middle, out + "d4_header_middle.bmp"), "d4_header_middle.bmp",
                 "BMP"))
        return std::nullopt;
    // Objects 5 and 6: the panel font in CP866 order, the greeting line's in Windows-1251 order.
    if (!make_code_page_font(*console, "CP866", out + panel, error)) return std::nullopt;
    // Recorded directly instead of through written, which would replace the more exact reason set
    // by make_code_page_font.
    sources.push_back({panel, "FONT"});
    if (!make_code_page_font(*console, "CP1251", out + greeting, error)) return std::nullopt;
    sources.push_back({greeting, "FONT"});
    // The right picture comes before the left one, as the numbers in their names show; swapping
    // the calls would exchange objects 7 and 8.
    if (!written(write_bmp(pictures->right, out + "d7_header_right.bmp"), "d7_header_right.bmp",
                 "BMP") ||
        !written(write_bmp(pictures->left, out + "d8_header_left.bmp"), "d8_header_left.bmp",
                 "BMP"))
        return std::nullopt;
    return sources;
}

}  // namespace yolka::datagen
