// The greeting on a page: the same data, drawing and loop rules as the desktop's, driven by the
// page's clock and events through these functions. The page puts the data files in the in-memory
// file system first and draws the window's pixels into its canvas.
#include <allegro.h>
#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driven_loop.h"
#include "frame.h"
#include "frame_pixels.h"
#include "greeting_data.h"

namespace {

yolka::Greeting greeting;
yolka::GreetingData data;
std::optional<yolka::DrivenLoop> loop;
std::vector<uint8_t> pixels;
// The 16-bit pixels that pixels holds, so that a frame converts only what it changed.
std::vector<uint16_t> shown;

// KeyboardEvent.code to Allegro's scancodes: the keys with a function on the desktop.
int scancode(const char* code) {
    static constexpr std::pair<const char*, int> keys[] = {
        {"Escape", KEY_ESC},     {"PageUp", KEY_PGUP}, {"PageDown", KEY_PGDN}, {"ArrowUp", KEY_UP},
        {"ArrowDown", KEY_DOWN}, {"Home", KEY_HOME},   {"End", KEY_END},
    };
    for (const auto& [name, key] : keys) {
        if (std::strcmp(code, name) == 0) return key;
    }
    // Any other key still makes a frame, as on the desktop.
    return 0;
}

}  // namespace

extern "C" {

// Loads the data from folder as the desktop's start-up does; null when all is there, else the
// desktop's message for what is missing. Called again, it shows another card's data from its
// first frame, as a new start with that data would (the maker's preview, at each keystroke).
EMSCRIPTEN_KEEPALIVE const char* card_start(const char* folder) {
    static bool installed = false;
    if (!installed) {
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
            return "Cannot set any graphic mode!";
        installed = true;
        // The desktop's first choice of depth, so the pictures look exactly as there.
        set_color_depth(16);
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    } else {
        loop.reset();
        yolka::release_greeting_data(greeting, data);
        if (greeting.backdrop) destroy_bitmap(greeting.backdrop);
        if (greeting.back_buffer) destroy_bitmap(greeting.back_buffer);
        greeting = yolka::Greeting();
        // pixels still holds what shown says, so the next frame converts only what differs.
        set_palette(default_palette);
    }
    if (const char* missing = yolka::load_greeting_data(folder, greeting, data)) return missing;
    greeting.back_buffer = create_bitmap(yolka::window_width, yolka::back_buffer_height);
    if (!greeting.back_buffer) return "Cannot create backbuffer";
    if (yolka::backdrop_fits(greeting.art)) {
        greeting.backdrop = create_bitmap(yolka::window_width, yolka::back_buffer_height);
    }
    pixels.resize(static_cast<std::size_t>(yolka::window_width) * yolka::window_height * 4);
    loop.emplace(greeting);
    return nullptr;
}

// From the first frame again, as a new start would be.
EMSCRIPTEN_KEEPALIVE void card_restart() {
    greeting.snowflakes.clear();
    greeting.snow_random = yolka::SnowRandom();
    greeting.panel.scroll_position = 0.0;
    greeting.marquee.marquee_position = 0.0;
    greeting.backdrop_scroll = std::numeric_limits<double>::quiet_NaN();
    clear_bitmap(greeting.back_buffer);
    loop.emplace(greeting);
}

EMSCRIPTEN_KEEPALIVE void card_tick() {
    loop->tick();
}

EMSCRIPTEN_KEEPALIVE void card_key(const char* code) {
    loop->key(scancode(code));
}

EMSCRIPTEN_KEEPALIVE void card_pointer(int x, int y, int buttons) {
    loop->pointer(x, y, buttons);
}

EMSCRIPTEN_KEEPALIVE void card_wheel(int notches) {
    loop->wheel(notches);
}

// A finger dragged over the panel: the text follows it; the next frame clamps the position.
EMSCRIPTEN_KEEPALIVE void card_drag(double lines) {
    if (!loop->ended()) greeting.panel.scroll_position += lines;
}

EMSCRIPTEN_KEEPALIVE uint32_t card_frames() {
    return loop->frames();
}

EMSCRIPTEN_KEEPALIVE double card_scroll() {
    return greeting.panel.scroll_position;
}

// The card's words as its frames draw them, for the page's text copy: Windows-1251, NUL-ended;
// 0 to 2 the captions, 3 the word under them, 4 the wish, 5 to 7 the marquee's segments.
EMSCRIPTEN_KEEPALIVE const char* card_text(int index) {
    const yolka::CardTexts& t = greeting.texts;
    const std::string* texts[] = {&t.left, &t.middle,     &t.right,      &t.under,
                                  &t.wish, &t.marquee[0], &t.marquee[1], &t.marquee[2]};
    return index >= 0 && index < 8 ? texts[index]->c_str() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int card_ended() {
    return loop->ended() ? 1 : 0;
}

// The window's 640 x 570 pixels as RGBA when they changed since the last call, else null. The
// pixels stay where they are for the greeting's life, so the page may keep a view on them.
EMSCRIPTEN_KEEPALIVE const uint8_t* card_pixels() {
    if (!loop->take_window_changed()) return nullptr;
    yolka::window_rgba_changes(greeting.back_buffer, shown, pixels.data());
    return pixels.data();
}

}  // extern "C"
