#include "startup.h"

#include <cstdio>
#include <cstdlib>

#include "fatal_error.h"
#include "frame.h"
#include "greeting_data.h"
#include "music.h"
#include "platform_exits.h"
#include "relaxed_timers.h"
#include "window_loop.h"

namespace yolka {

namespace {

void open_window() {
    for (int depth : {16, 15, 24, 32}) {
        set_color_depth(depth);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, window_width, window_height, 0, 0) == 0) return;
    }
    fatal_error("Cannot set any graphic mode!");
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

    // From the current directory: the datafile, its objects, the text.
    Greeting greeting;
    GreetingData data;
    if (const char* missing = load_greeting_data("", greeting, data)) fatal_error("%s", missing);
    install_int(frame_timer_tick, 20);

    greeting.back_buffer = create_bitmap(window_width, back_buffer_height);
    if (!greeting.back_buffer) fatal_error("Cannot create backbuffer");
    // Without it (no memory to spare) every frame is drawn whole, as it always could be.
    if (backdrop_fits(greeting.art))
        greeting.backdrop = create_bitmap(window_width, back_buffer_height);
    show_mouse(screen);

    run_window_loop(greeting);

    // The music stops before the window closes.
    music_stop();
    set_gfx_mode(GFX_TEXT, 640, 480, 0, 0);
    destroy_bitmap(greeting.back_buffer);
    if (greeting.backdrop) destroy_bitmap(greeting.backdrop);
    release_greeting_data(greeting, data);
    // Asked to end by a signal: the shell's convention for a process it ended.
    const int signal = exit_request();
    return signal != 0 ? 128 + signal : 0;
}

}  // namespace yolka
