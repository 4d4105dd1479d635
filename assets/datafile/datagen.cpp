// Makes the source files of demo2.dat, one per datafile object, named so that `dat` (which names
// objects after their files) lists them in index order:
//   datagen CONSOLE_FONT SANS_BOLD_TTF SERIF_BOLD_TTF OUT_DIR
#include <cstdio>
#include <string>

#include "bios_font.h"
#include "code_page.h"
#include "glyph_sheet.h"
#include "grabber_fonts.h"
#include "header_art.h"
#include "psf_font.h"
#include "truetype.h"

using namespace yolka::datagen;

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "datagen: %s\n", what.c_str());
    return 1;
}

bool make_code_page_font(const ConsoleFont& font, const char* code_page, const std::string& path) {
    auto table = code_page_to_unicode(code_page);
    if (!table) {
        std::fprintf(stderr, "datagen: iconv does not know %s\n", code_page);
        return false;
    }
    BiosFontResult result = make_bios_font(font, *table);
    if (result.missing)
        std::fprintf(stderr, "datagen: %s: %d characters have no glyph and stay blank\n", code_page,
                     result.missing);
    return write_bios_font(result.font, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return fail("usage: datagen CONSOLE_FONT SANS_BOLD_TTF SERIF_BOLD_TTF OUT_DIR");
    const std::string console_path = argv[1], sans_bold = argv[2], serif_bold = argv[3];
    const std::string out = std::string(argv[4]) + "/";

    std::string error;
    auto console = load_console_font(console_path, error);
    if (!console) return fail(console_path + ": " + error);

    // Object 0: the word "team", a one-colour slanted font small enough to sit between the
    // captions and the line at y = 200.
    auto team = TrueTypeFont::open(sans_bold, 15, 0.2, true);
    if (!team) return fail("cannot open " + sans_bold);
    if (!write_bmp(make_mono_font(*team), out + "d0_team.bmp")) return fail("cannot write d0");

    // Object 1: the makers' captions.
    auto caption = TrueTypeFont::open(sans_bold, 28);
    if (!caption) return fail("cannot open " + sans_bold);
    if (!write_bmp(make_caption_font(*caption), out + "d1_caption.bmp"))
        return fail("cannot write d1");

    if (!write_bmp(make_palette_picture(), out + "d2_palette.bmp")) return fail("cannot write d2");

    auto sheet = make_glyph_sheet(*console);
    if (!sheet) return fail(console_path + " lacks a letter of the glyph sheet");
    if (!write_bmp(*sheet, out + "d3_sheet.bmp")) return fail("cannot write d3");

    auto pictures = paint_header_pictures({serif_bold, sans_bold});
    if (!pictures) return fail("cannot open the fonts of the header pictures");
    if (!write_bmp(pictures->middle, out + "d4_header_middle.bmp")) return fail("cannot write d4");

    // Objects 5 and 6: the panel font in CP866 order, the greeting line's in Windows-1251 order.
    if (!make_code_page_font(*console, "CP866", out + "d5_panel_cp866.fnt"))
        return fail("cannot write d5");
    if (!make_code_page_font(*console, "CP1251", out + "d6_greeting_cp1251.fnt"))
        return fail("cannot write d6");

    if (!write_bmp(pictures->right, out + "d7_header_right.bmp")) return fail("cannot write d7");
    if (!write_bmp(pictures->left, out + "d8_header_left.bmp")) return fail("cannot write d8");
    return 0;
}
