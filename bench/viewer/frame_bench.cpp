// Composing one whole frame into the 640 x 600 back buffer, with the snow at its steady 571
// flakes, 64 marquee letters and 18 panel lines. Uses build/bin/demo2.dat when it is there.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "frame.h"
#include "greeting_data.h"

namespace {

// Measures compose_frame at 16 and 32 bits a pixel. BM_ComposeFrame starts Allegro, fills a
// Greeting with art, tinted glyph sheets and text, composes frames until the snow has built up,
// and then times further ones. The art comes from the datafile if all eight objects are found in
// it, and otherwise from plain coloured bitmaps and Allegro's built-in font. Colour depth and
// conversion are set before anything is loaded or created, because Allegro applies them at that
// moment.
struct BenchArt {
    DATAFILE* datafile = nullptr;
    yolka::Greeting greeting;
};

// The caller owns the bitmap. Both create_bitmap and makecol follow the current colour depth, so
// that has to be set first.
BITMAP* solid(int w, int h, int r, int g, int b) {
    BITMAP* bmp = create_bitmap(w, h);
    clear_to_color(bmp, makecol(r, g, b));
    return bmp;
}

bool load_real_art(yolka::GreetingArt& art, DATAFILE*& datafile) {
    datafile = load_datafile(YOLKA_BIN_DIR "/demo2.dat");
    if (!datafile) return false;
    auto font_at = [&](int i) {
        return static_cast<FONT*>(yolka::datafile_object(datafile, i, DAT_FONT));
    };
    auto bitmap_at = [&](int i) {
        return static_cast<BITMAP*>(yolka::datafile_object(datafile, i, DAT_BITMAP));
    };
    // The pointers still belong to the datafile and are valid until it is unloaded. Object 2 is
    // not used.
    art = {font_at(0), font_at(1), bitmap_at(3), bitmap_at(4),
           font_at(5), font_at(6), bitmap_at(7), bitmap_at(8)};
    return art.team_font && art.caption_font && art.glyph_sheet && art.header_middle &&
           art.panel_font && art.greeting_font && art.header_right && art.header_left;
}

void make_stand_in_art(yolka::GreetingArt& art) {
    art = {font, font, solid(272, 16, 255, 255, 255), solid(330, 140, 0, 90, 0),
           font, font, solid(155, 140, 0, 0, 90),     solid(155, 140, 90, 0, 0)};
}

void BM_ComposeFrame(benchmark::State& state) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(static_cast<int>(state.range(0)));
    // Loaded bitmaps are converted to the depth being measured, and KEEP_TRANS makes their
    // transparent pixels still match the mask colour afterwards.
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);

    BenchArt bench;
    yolka::Greeting& greeting = bench.greeting;
    const bool real = load_real_art(greeting.art, bench.datafile);
    if (!real) make_stand_in_art(greeting.art);
    for (int i = 0; i < 3; ++i) {
        BITMAP* sheet = create_bitmap(greeting.art.glyph_sheet->w, greeting.art.glyph_sheet->h);
        yolka::tint_glyph_sheet(greeting.art.glyph_sheet, sheet, yolka::marquee_tints[i][0],
                                yolka::marquee_tints[i][1], yolka::marquee_tints[i][2]);
        greeting.marquee.sheets[i] = sheet;
    }
    // Letters only, so every one of the 64 places draws a glyph.
    greeting.marquee.segments = {std::string(314, '\xC0'), std::string(75, '\xD0'),
                                 std::string(47, '\xDF')};
    for (int i = 0; i < 40; ++i) {
        greeting.panel.readme_lines.push_back(std::string(70, static_cast<char>(0x80 + i)));
    }
    greeting.back_buffer = create_bitmap(640, 600);
    // Flakes build up as frames are composed, so this warm-up stays outside the timed loop; the
    // flakes counter below reports the number reached.
    for (int i = 0; i < 571; ++i) yolka::compose_frame(greeting, greeting.back_buffer);

    for (auto _ : state) {
        yolka::compose_frame(greeting, greeting.back_buffer);
        benchmark::ClobberMemory();
    }
    state.counters["flakes"] = static_cast<double>(greeting.snowflakes.size());
    state.SetLabel(real ? "demo2.dat" : "stand-in art");

    destroy_bitmap(greeting.back_buffer);
    for (BITMAP* sheet : greeting.marquee.sheets) destroy_bitmap(sheet);
    if (bench.datafile) {
        // This also frees the fonts and bitmaps inside, so they must not be destroyed one by one.
        unload_datafile(bench.datafile);
    } else {
        destroy_bitmap(greeting.art.glyph_sheet);
        destroy_bitmap(greeting.art.header_middle);
        destroy_bitmap(greeting.art.header_right);
        destroy_bitmap(greeting.art.header_left);
    }
}
BENCHMARK(BM_ComposeFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
