// The frame loop and the composition of one frame into the back buffer.
#ifndef YOLKA_VIEWER_FRAME_H
#define YOLKA_VIEWER_FRAME_H

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "card_texts.h"
#include "marquee.h"
#include "readme_panel.h"
#include "snowfall.h"

namespace yolka {

inline constexpr int window_width = 640;
inline constexpr int window_height = 570;
inline constexpr int back_buffer_height = 600;

// The datafile's objects by what they are used for.
struct GreetingArt {
    FONT* team_font = nullptr;        // object 0
    FONT* caption_font = nullptr;     // object 1
    BITMAP* glyph_sheet = nullptr;    // object 3
    BITMAP* header_middle = nullptr;  // object 4, at (155, 10)
    FONT* panel_font = nullptr;       // object 5, CP866 order
    FONT* greeting_font = nullptr;    // object 6, Windows-1251 order
    BITMAP* header_right = nullptr;   // object 7, at (485, 10)
    BITMAP* header_left = nullptr;    // object 8, at (0, 10)
};

// Everything a frame is made of and that lives from start-up to shutdown.
struct Greeting {
    GreetingArt art;
    // The captions, the word under them and the wish; the marquee keeps its own copy of its texts.
    CardTexts texts = builtin_card_texts();
    Marquee marquee;
    ReadmePanel panel;
    Snowflakes snowflakes;
    SnowRandom snow_random;
    BITMAP* back_buffer = nullptr;
    // Optional, the size of the back buffer: everything of a frame but the marquee and the snow,
    // drawn again only when the panel has moved. Without it every frame is drawn whole.
    BITMAP* backdrop = nullptr;
    // The scroll position the backdrop shows; NaN while it shows nothing yet.
    double backdrop_scroll = std::numeric_limits<double>::quiet_NaN();
};

// Whether a frame may be built on a backdrop with this art: the panel must keep clear of the
// marquee's rows, since the panel is drawn before the marquee then, and after it otherwise.
bool backdrop_fits(const GreetingArt& art);

// Draws one whole frame into target: pictures, captions, lines, bars, wish, marquee, panel, snow.
void compose_frame(Greeting& greeting, BITMAP* target);

// Applies one key's scancode to the scroll position of a panel of line_count lines; true when
// it was Escape.
bool apply_key(int scancode, double& scroll_position, std::size_t line_count);

// The arrow bar the left button alone is held on: -1 the upper, 1 the lower, 0 none. Only the
// rows inside each bar's outline count; the column does not.
int arrow_bar_held(int buttons, int y);

}  // namespace yolka

#endif
