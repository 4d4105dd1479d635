/*
 * Fills a Greeting from a datafile and a text file, stopping at the first failed check with its
 * message. The art pointers lead into the loaded datafile, while the marquee sheets are bitmaps
 * created here, so release has to destroy the sheets and unload the datafile separately. Release
 * is also what follows a failed load, and it copes with a partly filled greeting.
 */
#include "greeting_data.h"

#include <cstdio>
#include <optional>

#include "card_object.h"

namespace yolka {

namespace {

// Both "data" and "data/" give "data/demo2.dat"; an empty folder gives the bare name.
std::string in_folder(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

void* datafile_object(const DATAFILE* datafile, int index, int type) {
    if (!datafile || index < 0) return nullptr;
    // Walk up to the index so a short datafile's end marker is never passed.
    for (int i = 0; i <= index; ++i) {
        if (datafile[i].type == DAT_END) return nullptr;
    }
    // The type check is what makes the callers' casts of the returned pointer valid.
    return datafile[index].type == type ? datafile[index].dat : nullptr;
}

const char* load_greeting_data(const std::string& folder, Greeting& greeting, GreetingData& data) {
    // The message keeps the datafile's old name.
    data.datafile = load_datafile(in_folder(folder, "demo2.dat").c_str());
    if (!data.datafile) return "Cannot open readme.dat";
    const DATAFILE* datafile = data.datafile;
    auto font_at = [&](int index) {
        return static_cast<FONT*>(datafile_object(datafile, index, DAT_FONT));
    };
    auto bitmap_at = [&](int index) {
        return static_cast<BITMAP*>(datafile_object(datafile, index, DAT_BITMAP));
    };

    GreetingArt& art = greeting.art;
    if (!(art.team_font = font_at(0))) return "Cannot load intro.mod!";
    if (!(art.header_left = bitmap_at(8))) return "Cannot load title.pcx";
    if (!(art.header_right = bitmap_at(7))) return "Cannot load vantoro4.tga";
    if (!(art.header_middle = bitmap_at(4))) return "Cannot load hny.pcx";
    if (!(art.glyph_sheet = bitmap_at(3))) return "Cannot load font3.pcx";
    // A missing palette leaves the default one: the pictures are true colour anyway.
    if (auto* palette = static_cast<RGB*>(datafile_object(datafile, 2, DAT_PALETTE))) {
        set_palette(palette);
    }
    // The glyph sheet has been checked by now, so its size can be read. Sheet i takes the tints of
    // row i and later draws text segment i.
    for (int i = 0; i < 3; ++i) {
        BITMAP* sheet = create_bitmap(art.glyph_sheet->w, art.glyph_sheet->h);
        if (!sheet) return "Cannot create marquee sheets";
        tint_glyph_sheet(art.glyph_sheet, sheet, marquee_tints[i][0], marquee_tints[i][1],
                         marquee_tints[i][2]);
        // Stored at once, so that a failure at a later sheet or check still leaves this one for
        // release_greeting_data.
        greeting.marquee.sheets[i] = sheet;
    }
    if (!(art.caption_font = font_at(1))) return "Cannot load ex03.pcx";
    if (!(art.greeting_font = font_at(6))) return "Cannot load rusfont3.pcx";
    if (!(art.panel_font = font_at(5))) return "Cannot load rusfont.pcx";

    // A card's own texts, when its datafile has them after the nine objects.
    const std::optional<CardTexts> texts = datafile_card_texts(datafile);
    if (!texts) return "Cannot load the card's texts";
    greeting.texts = *texts;
    greeting.marquee.segments = texts->marquee;

    std::FILE* readme = std::fopen(in_folder(folder, "ReadMe.txt").c_str(), "r");
    if (!readme) return "Cannot open ReadMe.txt for reading";
    greeting.panel.scroll_position = 0.0;
    greeting.marquee.marquee_position = 0.0;
    read_readme_lines(readme, greeting.panel);
    std::fclose(readme);
    return nullptr;
}

void release_greeting_data(Greeting& greeting, GreetingData& data) {
    // Taken by reference so that the stored pointer itself becomes null, which makes a second
    // release harmless.
    for (BITMAP*& sheet : greeting.marquee.sheets) {
        if (sheet) destroy_bitmap(sheet);
        sheet = nullptr;
    }
    // The fonts and pictures in greeting.art go with the datafile, so nothing may be drawn with
    // them after this.
    if (data.datafile) unload_datafile(data.datafile);
    data.datafile = nullptr;
}

}  // namespace yolka
