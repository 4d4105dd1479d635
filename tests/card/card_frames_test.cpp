// Frames of the English and the Russian test card, composed headless from the folders the card
// maker made, against the greeting's own: the card's texts and pictures differ where they are
// drawn, and the lines, arrow bars and panel frame stay as they are.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "code_page.h"
#include "datafile_sources.h"
#include "grabber_fonts.h"
#include "greeting_from_folder.h"

namespace {

struct Area {
    const char* what;
    int x0, y0, x1, y1;  // inclusive
};

// Where the card shows something of its own.
const Area card_areas[] = {{"left header picture", 0, 10, 154, 149},
                           {"middle header picture", 155, 10, 484, 149},
                           {"right header picture", 485, 10, 639, 149},
                           {"left caption", 5, 150, 251, 179},
                           {"middle caption", 252, 150, 469, 179},
                           {"right caption", 470, 150, 639, 179},
                           {"word under the captions", 540, 180, 639, 199},
                           {"wish", 50, 201, 639, 234},
                           {"panel", 3, 246, 637, 529},
                           {"marquee", 0, 541, 639, 569}};
// What every card has in common.
const Area fixed_areas[] = {{"line under the captions", 0, 200, 639, 200},
                            {"line over the panel", 0, 235, 639, 235},
                            {"upper arrow bar", 0, 236, 639, 245},
                            // the panel's eighteenth line covers the rows above
                            {"lower arrow bar", 0, 535, 639, 539},
                            {"line under the panel", 0, 540, 639, 540},
                            {"panel's left edge", 0, 246, 2, 529},
                            {"panel's right edge", 638, 246, 639, 529},
                            {"top rows", 0, 0, 639, 9}};

int differing(BITMAP* a, BITMAP* b, const Area& area) {
    int n = 0;
    for (int y = area.y0; y <= area.y1; ++y)
        for (int x = area.x0; x <= area.x1; ++x) n += getpixel(a, x, y) != getpixel(b, x, y);
    return n;
}

// For a person to look at: a binary PPM of the window.
void save_ppm(BITMAP* frame, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n640 570\n255\n");
    for (int y = 0; y < 570; ++y)
        for (int x = 0; x < 640; ++x) {
            const int p = getpixel(frame, x, y);
            const unsigned char rgb[3] = {static_cast<unsigned char>(getr(p)),
                                          static_cast<unsigned char>(getg(p)),
                                          static_cast<unsigned char>(getb(p))};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

class CardFrames : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        static bool started = false;
        if (!started) {
            ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
            started = true;
        }
        set_color_depth(16);
    }
};

TEST_P(CardFrames, DifferWhereTheCardIsAndNowhereElse) {
    yolka_test::GreetingFromFolder builtin(YOLKA_BIN_DIR);
    const std::string folder = std::string(YOLKA_CARD_TEST_DIR "/") + GetParam();
    yolka_test::GreetingFromFolder card(folder);
    ASSERT_EQ(builtin.error(), "");
    ASSERT_EQ(card.error(), "");
    EXPECT_NE(card.greeting.texts, builtin.greeting.texts);

    // Frame 1 has no snow yet: everything in it is the card's.
    BITMAP* ours = create_bitmap(640, 600);
    BITMAP* theirs = create_bitmap(640, 600);
    builtin.compose(ours, 1, 7);
    card.compose(theirs, 1, 7);
    save_ppm(theirs, folder + "-frame.ppm");
    for (const Area& area : card_areas)
        EXPECT_GT(differing(ours, theirs, area), 0) << GetParam() << ": " << area.what;
    for (const Area& area : fixed_areas)
        EXPECT_EQ(differing(ours, theirs, area), 0) << GetParam() << ": " << area.what;

    // Later frames too, snow and all: it falls the same way on every card.
    builtin.compose(ours, 199, 8);
    card.compose(theirs, 199, 8);
    for (const Area& area : fixed_areas) {
        if (area.y1 < 200) continue;  // the snow has reached row 200 and no further
        EXPECT_EQ(differing(ours, theirs, area), 0) << GetParam() << ": " << area.what;
    }
    destroy_bitmap(ours);
    destroy_bitmap(theirs);
}

// The card maker measures the captions with the fonts it makes; Allegro draws them as wide.
TEST_P(CardFrames, CaptionsAreAsWideAsTheMakerMeasured) {
    yolka_test::GreetingFromFolder card(std::string(YOLKA_CARD_TEST_DIR "/") + GetParam());
    ASSERT_EQ(card.error(), "");
    const auto code_page = yolka::datagen::code_page_to_unicode("CP1251");
    ASSERT_TRUE(code_page.has_value());
    auto caption = yolka::datagen::open_caption_face(YOLKA_SANS_BOLD_FONT);
    auto under = yolka::datagen::open_under_face(YOLKA_SANS_BOLD_FONT);
    ASSERT_TRUE(caption && under);
    set_uformat(U_ASCII);
    const yolka::CardTexts& texts = card.greeting.texts;
    for (const std::string* text : {&texts.left, &texts.middle, &texts.right, &texts.under}) {
        const bool is_under = text == &texts.under;
        int measured = 0;
        for (unsigned char byte : *text) {
            const char32_t c = (*code_page)[byte];
            measured += is_under ? yolka::datagen::mono_cell_width(*under, c)
                                 : yolka::datagen::caption_cell_width(*caption, c);
        }
        FONT* font = is_under ? card.greeting.art.team_font : card.greeting.art.caption_font;
        EXPECT_EQ(text_length(font, text->c_str()), measured) << *text;
    }
}

INSTANTIATE_TEST_SUITE_P(TestCards, CardFrames, ::testing::Values("english", "russian"));

}  // namespace
