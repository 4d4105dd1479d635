// demo2.dat as the greeting loads it: 16-bit colour, full conversion keeping the mask colour,
// single-byte text. The glyphs are compared with the console font the data was made from.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "psf_font.h"

namespace {

using yolka::datagen::ConsoleFont;
using yolka::datagen::Glyph;

// Compares what Allegro draws from demo2.dat with the console font, and checks that its pictures,
// colours and text sizes suit the greeting's layout. The enumerators are positions in the
// datafile, so their order must match the order of its objects. The suite loads the datafile and
// the console font once and the tests share both. Glyph tests reduce drawn pixels to a Glyph, one
// byte per row, and compare it with the one the console font holds for the expected character.
// Allegro's colour depth is global, so a test that changes it has to put it back.
enum Object {
    team_font,
    caption_font,
    palette,
    glyph_sheet,
    header_middle,
    panel_font,
    greeting_font,
    header_right,
    header_left
};

class Demo2Dat : public ::testing::Test {
  protected:
    // The order matters: Allegro must be started first, and the depth and conversion mode set
    // before load_datafile, which converts the bitmaps as it loads them. U_ASCII makes one byte
    // one character; under Allegro's default UTF-8, bytes from 0x80 up would be read as parts of
    // longer codes.
    static void SetUpTestSuite() {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        set_color_depth(16);
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
        set_uformat(U_ASCII);
        data_ = load_datafile(YOLKA_BIN_DIR "/demo2.dat");
        std::string error;
        // On failure console_ stays null, and SetUp then fails each test with a message.
        if (auto font = yolka::datagen::load_console_font(YOLKA_CONSOLE_FONT, error))
            console_ = new ConsoleFont(std::move(*font));
    }
    static void TearDownTestSuite() {
        if (data_) unload_datafile(data_);
        data_ = nullptr;
        delete console_;
        console_ = nullptr;
    }
    // A fatal failure here keeps the test body from running, so the tests may use both pointers
    // unchecked.
    void SetUp() override {
        ASSERT_NE(data_, nullptr) << "demo2.dat did not load";
        ASSERT_NE(console_, nullptr) << "cannot read " YOLKA_CONSOLE_FONT;
    }

    static int object_count() {
        int n = 0;
        while (data_[n].type != DAT_END) ++n;
        return n;
    }
    static FONT* font_at(Object i) { return static_cast<FONT*>(data_[i].dat); }
    static BITMAP* bitmap_at(Object i) { return static_cast<BITMAP*>(data_[i].dat); }

    // The 8 x 16 ink mask one byte draws, white on black as the greeting draws its text.
    static Glyph drawn(FONT* font, unsigned char byte) {
        BITMAP* b = create_bitmap(8, 16);
        // Red marks what the text never touches. The glyph's own paper is painted black, and only
        // white pixels count as ink.
        clear_to_color(b, makecol(255, 0, 0));
        const char text[2] = {static_cast<char>(byte), 0};
        textout_ex(b, font, text, 0, 0, makecol(255, 255, 255), 0);
        // The leftmost pixel is the top bit: x = 0 sets 0x80, x = 7 sets 0x01.
        Glyph g{};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (getpixel(b, x, y) == makecol(255, 255, 255)) g[y] |= 0x80 >> x;
        destroy_bitmap(b);
        return g;
    }
    // Returns a value, so it cannot use a fatal assertion: a missing character marks the test as
    // failed and a blank glyph stands in.
    static Glyph source(char32_t code_point) {
        auto g = console_->find(code_point);
        EXPECT_TRUE(g) << "console font lacks U+" << std::hex << unsigned(code_point);
        return g.value_or(Glyph{});
    }

    static inline DATAFILE* data_ = nullptr;
    static inline ConsoleFont* console_ = nullptr;
};

TEST_F(Demo2Dat, HoldsNineObjectsOfTheGreetingsKinds) {
    // Fatal, because the loop below indexes nine entries.
    ASSERT_EQ(object_count(), 9);
    const int kinds[9] = {DAT_FONT, DAT_FONT, DAT_PALETTE, DAT_BITMAP, DAT_BITMAP,
                          DAT_FONT, DAT_FONT, DAT_BITMAP,  DAT_BITMAP};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(data_[i].type, kinds[i]) << "object " << i;
        EXPECT_NE(data_[i].dat, nullptr) << "object " << i;
    }
    EXPECT_TRUE(is_mono_font(font_at(team_font)));
    EXPECT_TRUE(is_color_font(font_at(caption_font)));
    EXPECT_TRUE(is_mono_font(font_at(panel_font)));
    EXPECT_TRUE(is_mono_font(font_at(greeting_font)));
    const RGB* pal = static_cast<const RGB*>(data_[palette].dat);
    EXPECT_EQ(pal[0].r + pal[0].g + pal[0].b, 0) << "colour 0 is black";
    // Palette channels run from 0 to 63, so the sum reaches 189 only when all three are full.
    EXPECT_EQ(pal[255].r + pal[255].g + pal[255].b, 3 * 63) << "colour 255 is white";
}

TEST_F(Demo2Dat, PanelFontIsInCp866OrderAndGreetingFontInWindows1251Order) {
    // Bytes 0x80 and 0xC0 tell the orders apart: CP866 has А and └ there, Windows-1251 has Ђ and
    // А. Swapped fonts would fail.
    EXPECT_EQ(drawn(font_at(panel_font), 0x80), source(U'А'));
    EXPECT_EQ(drawn(font_at(panel_font), 0xC0), source(U'└'));  // box drawing in CP866
    // If these two looked the same, the checks on 0xC0 would prove nothing.
    EXPECT_NE(source(U'└'), source(U'А'));
    EXPECT_EQ(drawn(font_at(greeting_font), 0xC0), source(U'А'));
    EXPECT_EQ(drawn(font_at(greeting_font), 0x80), source(U'Ђ'));
    for (FONT* f : {font_at(panel_font), font_at(greeting_font)}) {
        EXPECT_EQ(text_height(f), 16);
        EXPECT_EQ(text_length(f, "W"), 8);
        EXPECT_EQ(drawn(f, 'A'), source(U'A'));
    }
}

TEST_F(Demo2Dat, EveryCyrillicLetterOfTheReadMeReachesThePanelAsItself) {
    // The panel turns each Windows-1251 letter into its CP866 byte before drawing.
    auto to_cp866 = [](unsigned char c) -> unsigned char {
        // The capitals and the first half of the small letters move down together: 0xC0 to 0x80,
        // 0xEF to 0xAF.
        if (c >= 0xC0 && c <= 0xEF) return c - 0x40;
        // CP866 keeps box drawing in 0xB0 to 0xDF, so the remaining small letters lie after it:
        // 0xF0 to 0xE0, 0xFF to 0xEF.
        if (c >= 0xF0) return c - 0x10;
        return c == 0xA8 ? 0xF0 : c == 0xB8 ? 0xF1 : c;
    };
    // An int, since an unsigned char could never pass 0xFF and the loop would not end.
    for (int b = 0xC0; b <= 0xFF; ++b) {
        // The 64 letters are consecutive in Unicode too: 0xFF gives U+0410 + 63 = U+044F, я. Ё and
        // ё lie outside this run and are checked separately below.
        char32_t letter = U'А' + (b - 0xC0);
        EXPECT_EQ(drawn(font_at(panel_font), to_cp866(b)), source(letter)) << "byte " << b;
        EXPECT_EQ(drawn(font_at(greeting_font), b), source(letter)) << "byte " << b;
    }
    EXPECT_EQ(drawn(font_at(panel_font), to_cp866(0xA8)), source(U'Ё'));
    EXPECT_EQ(drawn(font_at(panel_font), to_cp866(0xB8)), source(U'ё'));
    EXPECT_EQ(drawn(font_at(greeting_font), 0xA8), source(U'Ё'));
}

TEST_F(Demo2Dat, GlyphSheetHoldsTheMarqueeLettersOnTheMaskColour) {
    BITMAP* sheet = bitmap_at(glyph_sheet);
    // 34 cells of 8 pixels; a wider sheet is accepted.
    ASSERT_GE(sheet->w, 272);
    ASSERT_EQ(sheet->h, 16);
    const std::u32string cells = U"АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ.,-";
    ASSERT_EQ(cells.size(), 34u);
    // Pins cell numbers: the row has no Й, so К is cell 9 and Я cell 30.
    EXPECT_EQ(cells[0], U'А');
    EXPECT_EQ(cells[9], U'К');
    EXPECT_EQ(cells[30], U'Я');
    const int mask = bitmap_mask_color(sheet);
    EXPECT_EQ(mask, makecol(255, 0, 255));
    // The letters have colours of their own, so any pixel that is not the mask colour counts as
    // ink.
    for (std::size_t n = 0; n < cells.size(); ++n) {
        Glyph expected = source(cells[n]), found{};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (getpixel(sheet, 8 * int(n) + x, y) != mask) found[y] |= 0x80 >> x;
        EXPECT_EQ(found, expected) << "cell " << n;
    }
}

TEST_F(Demo2Dat, MarqueeTintsGiveThreeDifferentColours) {
    // The greeting's tint: each channel kept (0), pushed to 0 (-1) or to 255 (1).
    auto tint = [](int c, int f) { return f > 0 ? 255 : f < 0 ? 0 : c; };
    // One row per tint, in red, green, blue order. A pixel (200, 100, 50) becomes (0, 100, 50),
    // (0, 255, 50) and (0, 255, 0). The last two would coincide for a letter pixel without blue.
    const int factors[3][3] = {{-1, 0, 0}, {-1, 1, 0}, {-1, 1, -1}};
    BITMAP* sheet = bitmap_at(glyph_sheet);
    std::set<int> colours[3];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            int p = getpixel(sheet, x, y);  // cell 0, А
            if (p == bitmap_mask_color(sheet)) continue;
            for (int s = 0; s < 3; ++s)
                colours[s].insert(makecol(tint(getr(p), factors[s][0]),
                                          tint(getg(p), factors[s][1]),
                                          tint(getb(p), factors[s][2])));
        }
    // An empty cell would make the comparisons below pass with nothing compared. One set is enough
    // to check, as each ink pixel adds to all three.
    ASSERT_FALSE(colours[0].empty());
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            std::set<int> shared;
            for (int c : colours[a])
                if (colours[b].count(c)) shared.insert(c);
            EXPECT_TRUE(shared.empty()) << "tints " << a << " and " << b << " share colours";
        }
}

TEST_F(Demo2Dat, HeaderPicturesFillTheBandAboveTheCaptions) {
    struct Placement {
        Object object;
        int x, width;
    };
    // Drawn at y = 10, side by side across the 640-pixel window, down to the captions at 150.
    const Placement row[] = {
        {header_left, 0, 155}, {header_middle, 155, 330}, {header_right, 485, 155}};
    // The widths add up to 640, and 10 + 140 brings the lower edge to the captions at 150.
    for (const Placement& p : row) {
        BITMAP* b = bitmap_at(p.object);
        EXPECT_EQ(b->w, p.width) << "object " << p.object;
        EXPECT_EQ(b->h, 140) << "object " << p.object;
        std::set<int> colours;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) colours.insert(getpixel(b, x, y));
        EXPECT_GT(colours.size(), 500u) << "object " << p.object << " looks flat";
    }
    // Neighbours continue one scene: the columns on either side of a seam are alike.
    auto seam = [](BITMAP* left, BITMAP* right) {
        double sum = 0;
        for (int y = 0; y < 140; ++y) {
            int a = getpixel(left, left->w - 1, y), b = getpixel(right, 0, y);
            sum += std::abs(getr(a) - getr(b)) + std::abs(getg(a) - getg(b)) +
                   std::abs(getb(a) - getb(b));
        }
        // The mean difference per channel, on a scale of 0 to 255: if every channel differs by 10
        // in every row, the sum is 4200 and the result 10.
        return sum / (140 * 3);
    };
    EXPECT_LT(seam(bitmap_at(header_left), bitmap_at(header_middle)), 24.0);
    EXPECT_LT(seam(bitmap_at(header_middle), bitmap_at(header_right)), 24.0);
}

TEST_F(Demo2Dat, ServesEveryColourDepthTheGreetingMayOpen) {
    // When 16 bits fail the greeting tries 15, 24 and 32; the data must convert to each.
    for (int depth : {15, 24, 32}) {
        // Must come before the load, which converts to the depth then set. The suite's own copy in
        // data_ stays at 16 bits.
        set_color_depth(depth);
        DATAFILE* d = load_datafile(YOLKA_BIN_DIR "/demo2.dat");
        ASSERT_NE(d, nullptr) << depth << " bits";
        BITMAP* sheet = static_cast<BITMAP*>(d[glyph_sheet].dat);
        EXPECT_EQ(bitmap_color_depth(sheet), depth);
        EXPECT_EQ(bitmap_color_depth(static_cast<BITMAP*>(d[header_middle].dat)), depth);
        // The mask colour's pixel value depends on the depth, so it is asked for again each time.
        const int mask = bitmap_mask_color(sheet);
        Glyph found{};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (getpixel(sheet, x, y) != mask) found[y] |= 0x80 >> x;
        EXPECT_EQ(found, source(U'А')) << depth << " bits";
        unload_datafile(d);
    }
    // The other tests create bitmaps and colours at the current depth and expect 16 bits.
    set_color_depth(16);
}

TEST_F(Demo2Dat, CaptionsAndTeamFitBetweenThePicturesAndTheLine) {
    FONT* caption = font_at(caption_font);
    FONT* team = font_at(team_font);
    // Captions at y = 150, "team" at (540, 180); the first white line is at y = 200.
    EXPECT_LE(150 + text_height(caption), 200);
    EXPECT_LE(180 + text_height(team), 200);
    // Each caption must end by the x where the next one starts, and the last by the window's edge
    // at 640.
    EXPECT_LE(5 + text_length(caption, "Tolvene"), 252);
    EXPECT_LE(252 + text_length(caption, "and"), 470);
    EXPECT_LE(470 + text_length(caption, "Vantoro"), 640);
    EXPECT_LE(540 + text_length(team, "team"), 640);

    // The caption font brings its own colours: drawn with -1 it shows several.
    BITMAP* b = create_bitmap(text_length(caption, "Tolvene"), text_height(caption));
    clear_bitmap(b);
    // Colour -1 keeps the font's own colours, and background 0 paints the paper black. Magenta in
    // the result would mean that mask pixels were drawn as ink.
    textout_ex(b, caption, "Tolvene", 0, 0, -1, 0);
    std::set<int> colours;
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) colours.insert(getpixel(b, x, y));
    destroy_bitmap(b);
    EXPECT_GT(colours.size(), 10u);
    EXPECT_EQ(colours.count(makecol(255, 0, 255)), 0u) << "paper must stay transparent";
}

}  // namespace
