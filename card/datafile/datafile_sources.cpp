/*
 * Assembles the nine datafile objects in their fixed index order. The full path loads the fonts,
 * paints the pictures and checks every result before it builds the list. The short path copies an
 * earlier list and repaints only the three header bitmaps. Both return nullopt with a reason in
 * error when a step fails.
 */
#include "datafile_sources.h"

#include "bios_font.h"
#include "code_page.h"
#include "datafile_objects.h"
#include "glyph_sheet.h"
#include "grabber_fonts.h"
#include "psf_font.h"

namespace yolka::datagen {

namespace {

// Fails only when the code page is unknown, and then sets error itself, so the caller can return
// without adding a message.
std::optional<DatafileObject> code_page_font(const ConsoleFont& font, const char* code_page,
                                             std::string name, std::string& error) {
    auto table = code_page_to_unicode(code_page);
    if (!table) {
        error = std::string("iconv does not know ") + code_page;
        return std::nullopt;
    }
    // A console font without some of the page's characters still serves: they stay blank.
    return bios_font_object(std::move(name), make_bios_font(font, *table).font);
}

}  // namespace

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

std::optional<std::vector<DatafileObject>> make_datafile_objects(
    const DatafileFonts& fonts, const DatafileCard& card, std::string& error,
    const std::vector<DatafileObject>* same_fonts) {
    // Only the count is checked here. The caller must make sure the list was built with equal
    // fonts and Cyrillic flags, since the six objects kept depend on them. A list of any other
    // size leads to a full build.
    if (same_fonts != nullptr && same_fonts->size() == 9) {
        auto pictures = paint_header_pictures({fonts.serif_bold, fonts.sans_bold}, card.header);
        if (!pictures) {
            error = "cannot open the fonts of the header pictures";
            return std::nullopt;
        }
        std::vector<DatafileObject> objects = *same_fonts;
        // These indices must match the order of the push_back calls at the end of the function.
        // The objects are replaced in a copy, so the caller's list is unchanged.
        objects[4] = bitmap_object("D4_HEADER_MIDDLE_BMP", pictures->middle);
        objects[7] = bitmap_object("D7_HEADER_RIGHT_BMP", pictures->right);
        objects[8] = bitmap_object("D8_HEADER_LEFT_BMP", pictures->left);
        return objects;
    }
    auto console = load_console_font(fonts.console, error);
    if (!console) {
        // error already holds the loader's reason; the path is put in front of it.
        error = fonts.console + ": " + error;
        return std::nullopt;
    }
    auto under = open_under_face(fonts.sans_bold);
    auto caption = open_caption_face(fonts.sans_bold);
    // Both faces come from the same file, so one message serves for either.
    if (!under || !caption) {
        error = "cannot open " + fonts.sans_bold;
        return std::nullopt;
    }
    auto sheet = make_glyph_sheet(*console);
    if (!sheet) {
        error = fonts.console + " lacks a letter of the glyph sheet";
        return std::nullopt;
    }
    auto pictures = paint_header_pictures({fonts.serif_bold, fonts.sans_bold}, card.header);
    if (!pictures) {
        error = "cannot open the fonts of the header pictures";
        return std::nullopt;
    }
    // Each flag widens the character set of one font alone: cyrillic_under for object 0,
    // cyrillic_captions for object 1. An empty result is caught further down.
    auto team = grid_font_object(
        "D0_TEAM_BMP", make_mono_font(*under, grabber_font_characters(card.cyrillic_under)));
    auto captions = grid_font_object(
        "D1_CAPTION_BMP",
        make_caption_font(*caption, grabber_font_characters(card.cyrillic_captions)));
    // Objects 5 and 6: the panel font in CP866 order, the greeting line's in Windows-1251 order.
    auto panel = code_page_font(*console, "CP866", "D5_PANEL_CP866_FNT", error);
    auto greeting = code_page_font(*console, "CP1251", "D6_GREETING_CP1251_FNT", error);
    // Tested before the caption fonts because error is already filled in here; if both pages
    // failed, it names the second.
    if (!panel || !greeting) return std::nullopt;
    if (!team || !captions) {
        error = "a caption font came out without glyphs";
        return std::nullopt;
    }
    // Everything dereferenced from here on has been checked. The position of each push is the
    // object's index, so a new object in the middle would shift those after it and break the short
    // path above.
    std::vector<DatafileObject> objects;
    objects.push_back(std::move(*team));
    objects.push_back(std::move(*captions));
    objects.push_back(palette_object("D2_PALETTE_BMP", make_palette_picture()));
    objects.push_back(bitmap_object("D3_SHEET_BMP", *sheet));
    objects.push_back(bitmap_object("D4_HEADER_MIDDLE_BMP", pictures->middle));
    objects.push_back(std::move(*panel));
    objects.push_back(std::move(*greeting));
    objects.push_back(bitmap_object("D7_HEADER_RIGHT_BMP", pictures->right));
    objects.push_back(bitmap_object("D8_HEADER_LEFT_BMP", pictures->left));
    return objects;
}

}  // namespace yolka::datagen
