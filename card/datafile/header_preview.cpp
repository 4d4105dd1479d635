// Draws a still of the greeting's window (without the snow) from demo2.dat, loaded the way the
// greeting loads it (16-bit colour, full colour conversion keeping the mask colour), and saves it
// as a PNG so the pictures and fonts can be looked at without a display:
//   header_preview DEMO2_DAT OUT_PNG [README_TXT]
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The same byte rule the panel applies to ReadMe.txt.
unsigned char cp1251_to_cp866(unsigned char c) {
    // Windows-1251 keeps the capitals and the first half of the small letters in one run, 0xC0 to
    // 0xEF, which moves down to 0x80 to 0xAF. The other small letters sit higher in code page 866,
    // so 0xF0 becomes 0xE0. The letter Ё lies outside both runs and needs its own two cases; other
    // bytes pass unchanged.
    if (c >= 0xC0 && c <= 0xEF) return c - 0x40;
    if (c >= 0xF0) return c - 0x10;
    if (c == 0xA8) return 0xF0;
    if (c == 0xB8) return 0xF1;
    return c;
}

// Writes the bitmap as 8-bit RGB, row by row through one buffer. True comes back only when libpng
// finished and the file closed without error.
bool write_png(BITMAP* bmp, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(std::size_t(bmp->w) * 3);
    bool ok = false;
    // libpng reports errors by jumping back here with a nonzero value, which skips the block and
    // leaves ok false. The row buffer is built before this point, so a jump doesn't pass over its
    // construction.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, bmp->w, bmp->h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        int depth = bitmap_color_depth(bmp);
        for (int y = 0; y < bmp->h; ++y) {
            for (int x = 0; x < bmp->w; ++x) {
                int c = getpixel(bmp, x, y);
                // The _depth calls unpack a pixel by the bitmap's own depth and scale each channel
                // to 0..255, so a full 5-bit red of 31 is stored as 255.
                row[3 * x] = getr_depth(depth, c);
                row[3 * x + 1] = getg_depth(depth, c);
                row[3 * x + 2] = getb_depth(depth, c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at fclose, so its result counts too. It stands first
    // in the condition so that the file is closed even when ok is false.
    return std::fclose(file) == 0 && ok;
}

// The marquee's colouring: each channel of a glyph pixel kept (0), cleared (-1) or filled (1).
BITMAP* tinted(BITMAP* sheet, int fr, int fg, int fb) {
    BITMAP* out = create_bitmap(sheet->w, sheet->h);
    // The plain copy carries the mask-coloured pixels over. The loop then leaves them alone, so
    // masked_blit still sees them as transparent. The caller destroys the returned bitmap.
    blit(sheet, out, 0, 0, 0, 0, sheet->w, sheet->h);
    auto apply = [](int c, int f) { return f > 0 ? 255 : f < 0 ? 0 : c; };
    for (int x = 0; x < sheet->w; ++x)
        for (int y = 0; y < sheet->h; ++y) {
            int p = getpixel(sheet, x, y);
            if (p == makecol(255, 0, 255)) continue;
            putpixel(out, x, y,
                     makecol(apply(getr(p), fr), apply(getg(p), fg), apply(getb(p), fb)));
        }
    return out;
}

// Cell of a Windows-1251 byte on the glyph sheet, -1 for a blank.
int sheet_cell(unsigned char c) {
    if (c == '.') return 31;
    if (c == ',') return 32;
    if (c == '-') return 33;
    // Capitals fill cells 0 to 30 with no cell for 0xC9: 0xC8 gives 8, 0xCA closes the gap with 9,
    // and 0xDF gives 30, just before the full stop at 31.
    if (c >= 0xCA) return c - 193;
    if (c >= 0xC0 && c <= 0xC8) return c - 192;
    return -1;
}

bool is_kind(DATAFILE* dat, int count, int index, int type) {
    // The index is compared first, so that no entry past the end mark is read.
    return index < count && dat[index].type == type && dat[index].dat;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: header_preview DEMO2_DAT OUT_PNG [README_TXT]\n");
        return 1;
    }
    // SYSTEM_NONE needs no display, yet memory bitmaps and datafiles still work. Passing
    // std::atexit lets Allegro register its own shutdown, which covers the early returns below.
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return 1;
    // Depth and conversion mode must be set before load_datafile, because bitmaps are converted
    // while they load. Keeping the mask colour is what lets the glyph sheet be drawn with
    // masked_blit later.
    set_color_depth(16);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    DATAFILE* dat = load_datafile(argv[1]);
    if (!dat) {
        std::fprintf(stderr, "header_preview: cannot load %s\n", argv[1]);
        return 1;
    }
    int count = 0;
    while (dat[count].type != DAT_END) ++count;
    // Expected type of objects 0 to 8, by index. The casts in font_at and bitmap_at rely on this
    // check, so an index used below must be listed here.
    const int kinds[9] = {DAT_FONT, DAT_FONT, DAT_PALETTE, DAT_BITMAP, DAT_BITMAP,
                          DAT_FONT, DAT_FONT, DAT_BITMAP,  DAT_BITMAP};
    for (int i = 0; i < 9; ++i)
        if (!is_kind(dat, count, i, kinds[i])) {
            std::fprintf(stderr, "header_preview: object %d is missing or of the wrong kind\n", i);
            unload_datafile(dat);
            return 1;
        }
    auto font_at = [&](int i) { return static_cast<FONT*>(dat[i].dat); };
    auto bitmap_at = [&](int i) { return static_cast<BITMAP*>(dat[i].dat); };

    BITMAP* frame = create_bitmap(640, 570);
    // A new bitmap has undefined contents, so the black background has to be painted.
    clear_bitmap(frame);
    blit(bitmap_at(8), frame, 0, 0, 0, 10, bitmap_at(8)->w, bitmap_at(8)->h);
    blit(bitmap_at(4), frame, 0, 0, 155, 10, bitmap_at(4)->w, bitmap_at(4)->h);
    blit(bitmap_at(7), frame, 0, 0, 485, 10, bitmap_at(7)->w, bitmap_at(7)->h);
    // Colour -1 draws a colour font in its own colours; the last argument, 0, fills the text
    // background with black.
    textout_ex(frame, font_at(1), "Tolvene", 5, 150, -1, 0);
    textout_ex(frame, font_at(1), "and", 252, 150, -1, 0);
    textout_ex(frame, font_at(1), "Vantoro", 470, 150, -1, 0);
    const int white = makecol(255, 255, 255);
    textout_ex(frame, font_at(0), "team", 540, 180, white, 0);
    // The end point x = 640 lies one pixel past the frame and is clipped. These lines and the two
    // bars below fence off the wish row and the text panel.
    for (int y : {200, 235, 540}) line(frame, 0, y, 640, y, white);
    rect(frame, 1, 236, 639, 245, makecol(200, 200, 200));
    rect(frame, 2, 237, 638, 244, makecol(100, 100, 100));
    triangle(frame, 320, 239, 310, 242, 330, 242, white);
    rect(frame, 1, 530, 639, 539, makecol(200, 200, 200));
    rect(frame, 2, 531, 638, 538, makecol(100, 100, 100));
    triangle(frame, 320, 536, 310, 533, 330, 533, white);

    // Allegro reads strings as UTF-8 by default and would join bytes above 0x7F into sequences.
    // From here on each byte is one character, which the Windows-1251 and code page 866 texts
    // need.
    set_uformat(U_ASCII);
    // A sample wish in Windows-1251: "С Новым годом! Пусть сбудутся все желания!"
    const char wish[] =
        "\xD1 \xCD\xEE\xE2\xFB\xEC \xE3\xEE\xE4\xEE\xEC! \xCF\xF3\xF1\xF2\xFC "
        "\xF1\xE1\xF3\xE4\xF3\xF2\xF1\xFF \xE2\xF1\xE5 \xE6\xE5\xEB\xE0\xED\xE8\xFF!";
    textout_ex(frame, font_at(6), wish, 50, 215, white, 0);
    if (argc > 3) {
        // Binary mode keeps the carriage returns on every platform, and the loop strips them
        // itself. If the file can't be opened, the first getline fails and the panel stays empty.
        std::ifstream readme(argv[3], std::ios::binary);
        std::string text;
        for (int k = 0; k < 18 && std::getline(readme, text); ++k) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            for (char& ch : text)
                ch = static_cast<char>(cp1251_to_cp866(static_cast<unsigned char>(ch)));
            // Up to 18 rows, 15 pixels apart, start at y = 264, so the last one starts at 264 + 15
            // * 17 = 519, above the lower bar at 530.
            textout_ex(frame, font_at(5), text.c_str(), 20, 264 + 15 * k, white, 0);
        }
    }

    // A marquee row in its three colours: "НОВОГОДНЯЯ ОТКРЫТКА. МУЗЫКА, КОД - КОМАНДА ЁЛКА."
    const char* segments[3] = {
        "\xCD\xCE\xC2\xCE\xC3\xCE\xC4\xCD\xDF\xDF \xCE\xD2\xCA\xD0\xDB\xD2\xCA\xC0. ",
        "\xCC\xD3\xC7\xDB\xCA\xC0, \xCA\xCE\xC4 - ",
        "\xCA\xCE\xCC\xC0\xCD\xC4\xC0 \xC5\xCB\xCA\xC0."};
    // Red, green and blue factors for tinted, one row per segment. The last row, {-1, 1, -1},
    // turns every unmasked pixel pure green.
    const int factors[3][3] = {{-1, 0, 0}, {-1, 1, 0}, {-1, 1, -1}};
    BITMAP* sheet = bitmap_at(3);
    int x = 10;
    for (int s = 0; s < 3; ++s) {
        BITMAP* tint = tinted(sheet, factors[s][0], factors[s][1], factors[s][2]);
        // x runs on across the segments and moves 10 pixels for each byte, blanks included, so a
        // space leaves a gap while an 8-pixel glyph leaves 2 pixels before the next.
        for (const char* p = segments[s]; *p; ++p, x += 10) {
            int cell = sheet_cell(static_cast<unsigned char>(*p));
            if (cell >= 0) masked_blit(tint, frame, 8 * cell, 0, x, 550, 8, 16);
        }
        destroy_bitmap(tint);
    }

    bool ok = write_png(frame, argv[2]);
    destroy_bitmap(frame);
    // Frees the fonts and bitmaps that font_at and bitmap_at point into, so it comes after the
    // last drawing.
    unload_datafile(dat);
    allegro_exit();
    if (!ok) std::fprintf(stderr, "header_preview: cannot write %s\n", argv[2]);
    return ok ? 0 : 1;
}
