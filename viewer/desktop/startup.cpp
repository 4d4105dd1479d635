#include "startup.h"

#include <cstdio>
#include <cstdlib>

#include "fatal_error.h"
#include "frame.h"
#include "music.h"
#include "platform_exits.h"
#include "relaxed_timers.h"
#include "window_loop.h"

namespace yolka {

namespace {

FONT* require_font(const DATAFILE* datafile, int index, const char* message) {
    auto* object = static_cast<FONT*>(datafile_object(datafile, index, DAT_FONT));
    if (!object) fatal_error("%s", message);
    return object;
}

BITMAP* require_bitmap(const DATAFILE* datafile, int index, const char* message) {
    auto* object = static_cast<BITMAP*>(datafile_object(datafile, index, DAT_BITMAP));
    if (!object) fatal_error("%s", message);
    return object;
}

void open_window() {
    for (int depth : {16, 15, 24, 32}) {
        set_color_depth(depth);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, window_width, window_height, 0, 0) == 0) return;
    }
    fatal_error("Cannot set any graphic mode!");
}

void make_marquee_sheets(BITMAP* glyph_sheet, Marquee& marquee) {
    for (int i = 0; i < 3; ++i) {
        BITMAP* sheet = create_bitmap(glyph_sheet->w, glyph_sheet->h);
        if (!sheet) fatal_error("Cannot create marquee sheets");
        tint_glyph_sheet(glyph_sheet, sheet, marquee_tints[i][0], marquee_tints[i][1],
                         marquee_tints[i][2]);
        marquee.sheets[i] = sheet;
    }
}

}  // namespace

int run_greeting() {
    catch_exit_requests();
    if (!music_start()) {
        std::printf("Error loading song\n");
        return 0;
    }

    // Without a display there is no system driver, and the keyboard driver would crash.
    // Allegro's input thread starts here; it reads input every 10 ms and may now wake up to
    // 10 ms later than that. The frame timer's thread, started later, stays precise.
    int init_result = 0;
    {
        const RelaxedTimers relaxed(std::chrono::milliseconds(10));
        init_result = allegro_init();
    }
    if (init_result != 0) fatal_error("Cannot set any graphic mode!");
    // The library's own handlers would end the process from inside the signal.
    catch_exit_requests();
    end_on_display_loss();
    install_keyboard();
    install_timer();
    install_mouse();
    open_window();
    watch_window_input();
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);

    // The message keeps the datafile's old name.
    DATAFILE* datafile = load_datafile("demo2.dat");
    if (!datafile) fatal_error("Cannot open readme.dat");

    Greeting greeting;
    GreetingArt& art = greeting.art;
    art.team_font = require_font(datafile, 0, "Cannot load intro.mod!");
    art.header_left = require_bitmap(datafile, 8, "Cannot load title.pcx");
    art.header_right = require_bitmap(datafile, 7, "Cannot load vantoro4.tga");
    art.header_middle = require_bitmap(datafile, 4, "Cannot load hny.pcx");
    art.glyph_sheet = require_bitmap(datafile, 3, "Cannot load font3.pcx");
    // A missing palette leaves the default one: the pictures are true colour anyway.
    if (auto* palette = static_cast<RGB*>(datafile_object(datafile, 2, DAT_PALETTE))) {
        set_palette(palette);
    }
    make_marquee_sheets(art.glyph_sheet, greeting.marquee);
    art.caption_font = require_font(datafile, 1, "Cannot load ex03.pcx");
    art.greeting_font = require_font(datafile, 6, "Cannot load rusfont3.pcx");
    art.panel_font = require_font(datafile, 5, "Cannot load rusfont.pcx");

    for (std::size_t i = 0; i < marquee_texts.size(); ++i) {
        greeting.marquee.segments[i] = std::string(marquee_texts[i]);
    }

    std::FILE* readme = std::fopen("ReadMe.txt", "r");
    if (!readme) fatal_error("Cannot open ReadMe.txt for reading");
    greeting.panel.scroll_position = 0.0;
    greeting.marquee.marquee_position = 0.0;
    install_int(frame_timer_tick, 20);
    read_readme_lines(readme, greeting.panel);
    std::fclose(readme);

    greeting.back_buffer = create_bitmap(window_width, back_buffer_height);
    if (!greeting.back_buffer) fatal_error("Cannot create backbuffer");
    // Without it (no memory to spare) every frame is drawn whole, as it always could be.
    if (backdrop_fits(art)) greeting.backdrop = create_bitmap(window_width, back_buffer_height);
    show_mouse(screen);

    run_window_loop(greeting);

    // The music stops before the window closes.
    music_stop();
    set_gfx_mode(GFX_TEXT, 640, 480, 0, 0);
    destroy_bitmap(greeting.back_buffer);
    if (greeting.backdrop) destroy_bitmap(greeting.backdrop);
    for (BITMAP* sheet : greeting.marquee.sheets) destroy_bitmap(sheet);
    unload_datafile(datafile);
    // Asked to end by a signal: the shell's convention for a process it ended.
    const int signal = exit_request();
    return signal != 0 ? 128 + signal : 0;
}

}  // namespace yolka
