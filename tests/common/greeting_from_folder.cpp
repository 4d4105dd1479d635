#include "greeting_from_folder.h"

#include <cstdio>
#include <cstdlib>

#include "card_object.h"
#include "fatal_error.h"

namespace yolka_test {

GreetingFromFolder::GreetingFromFolder(const std::string& folder) {
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    datafile_ = load_datafile((folder + "/demo2.dat").c_str());
    if (!datafile_) {
        error_ = "cannot load " + folder + "/demo2.dat";
        return;
    }
    auto font_at = [&](int i) {
        return static_cast<FONT*>(yolka::datafile_object(datafile_, i, DAT_FONT));
    };
    auto bitmap_at = [&](int i) {
        return static_cast<BITMAP*>(yolka::datafile_object(datafile_, i, DAT_BITMAP));
    };
    greeting.art = {font_at(0), font_at(1), bitmap_at(3), bitmap_at(4),
                    font_at(5), font_at(6), bitmap_at(7), bitmap_at(8)};
    const yolka::GreetingArt& a = greeting.art;
    if (!a.team_font || !a.caption_font || !a.glyph_sheet || !a.header_middle || !a.panel_font ||
        !a.greeting_font || !a.header_right || !a.header_left ||
        !yolka::datafile_object(datafile_, 2, DAT_PALETTE)) {
        error_ = folder + "/demo2.dat lacks an object";
        return;
    }
    const auto texts = yolka::datafile_card_texts(datafile_);
    if (!texts) {
        error_ = folder + "/demo2.dat has a tenth object that is not a card's texts";
        return;
    }
    greeting.texts = *texts;
    greeting.marquee.segments = texts->marquee;
    for (int i = 0; i < 3; ++i) {
        tinted_[i] = create_bitmap(a.glyph_sheet->w, a.glyph_sheet->h);
        yolka::tint_glyph_sheet(a.glyph_sheet, tinted_[i], yolka::marquee_tints[i][0],
                                yolka::marquee_tints[i][1], yolka::marquee_tints[i][2]);
        greeting.marquee.sheets[i] = tinted_[i];
    }
    std::FILE* readme = std::fopen((folder + "/ReadMe.txt").c_str(), "r");
    if (!readme) {
        error_ = "cannot open " + folder + "/ReadMe.txt";
        return;
    }
    yolka::read_readme_lines(readme, greeting.panel);
    std::fclose(readme);
}

GreetingFromFolder::~GreetingFromFolder() {
    for (BITMAP* sheet : tinted_)
        if (sheet) destroy_bitmap(sheet);
    if (datafile_) unload_datafile(datafile_);
}

void GreetingFromFolder::compose(BITMAP* target, int frames, unsigned seed) {
    std::srand(seed);
    for (int i = 0; i < frames; ++i) yolka::compose_frame(greeting, target);
}

}  // namespace yolka_test
