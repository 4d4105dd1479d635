#include "frame.h"

#include <algorithm>

namespace yolka {

namespace {

void draw_arrow_bar(BITMAP* target, int top, bool up) {
    const int white = makecol(255, 255, 255);
    rect(target, 1, top, 639, top + 9, makecol(200, 200, 200));
    rect(target, 2, top + 1, 638, top + 8, makecol(100, 100, 100));
    if (up) {
        triangle(target, 320, top + 3, 310, top + 6, 330, top + 6, white);
    } else {
        triangle(target, 320, top + 6, 310, top + 3, 330, top + 3, white);
    }
}

}  // namespace

namespace {

// Everything of a frame that never moves.
void draw_fixed_parts(const GreetingArt& art, const CardTexts& texts, BITMAP* target) {
    const int white = makecol(255, 255, 255);
    // Every text is single-byte Windows-1251, the captions of a card too, so the first frame
    // reads them as bytes as well (to ASCII captions this makes no difference).
    set_uformat(U_ASCII);

    clear_bitmap(target);
    blit(art.header_left, target, 0, 0, 0, 10, art.header_left->w, art.header_left->h);
    blit(art.header_middle, target, 0, 0, 155, 10, art.header_middle->w, art.header_middle->h);
    blit(art.header_right, target, 0, 0, 485, 10, art.header_right->w, art.header_right->h);

    textout_ex(target, art.caption_font, texts.left.c_str(), left_caption_x, caption_y, -1, 0);
    textout_ex(target, art.caption_font, texts.middle.c_str(), middle_caption_x, caption_y, -1, 0);
    textout_ex(target, art.caption_font, texts.right.c_str(), right_caption_x, caption_y, -1, 0);
    textout_ex(target, art.team_font, texts.under.c_str(), under_x, under_y, white, 0);

    line(target, 0, 200, 640, 200, white);
    line(target, 0, 235, 640, 235, white);
    line(target, 0, 540, 640, 540, white);
    draw_arrow_bar(target, 236, true);
    draw_arrow_bar(target, 530, false);

    textout_ex(target, art.greeting_font, texts.wish.c_str(), wish_x, wish_y, white, 0);
}

}  // namespace

bool backdrop_fits(const GreetingArt& art) {
    return panel_end_row(art.panel_font) <= marquee_y;
}

void compose_frame(Greeting& greeting, BITMAP* target) {
    const GreetingArt& art = greeting.art;
    clamp_scroll_position(greeting.panel);
    BITMAP* backdrop = greeting.backdrop;
    if (!backdrop) {
        draw_fixed_parts(art, greeting.texts, target);
        marquee_step(target, greeting.marquee);
        draw_panel(target, art.panel_font, greeting.panel);
        snowfall_step(target, greeting.snowflakes, greeting.snow_random);
        return;
    }
    // Nothing but the panel's position changes the backdrop, and an idle panel is the rule.
    // The panel goes in before the marquee, which comes to the same where their rows do not meet.
    if (!(greeting.backdrop_scroll == greeting.panel.scroll_position)) {
        draw_fixed_parts(art, greeting.texts, backdrop);
        draw_panel(backdrop, art.panel_font, greeting.panel);
        greeting.backdrop_scroll = greeting.panel.scroll_position;
    }
    blit(backdrop, target, 0, 0, 0, 0, backdrop->w, backdrop->h);
    marquee_step(target, greeting.marquee);
    snowfall_step(target, greeting.snowflakes, greeting.snow_random);
}

bool apply_key(int scancode, double& scroll_position, std::size_t line_count) {
    switch (scancode) {
        case KEY_ESC:
            return true;
        case KEY_PGUP:
            scroll_position -= 10.0;
            break;
        case KEY_PGDN:
            scroll_position += 10.0;
            break;
        case KEY_UP:
            scroll_position -= 0.1;
            break;
        case KEY_DOWN:
            scroll_position += 0.1;
            break;
        case KEY_HOME:
            scroll_position = 0.0;
            break;
        case KEY_END:
            // The last page: the panel full, its last line at the bottom.
            scroll_position = static_cast<double>(
                std::max<std::size_t>(line_count, panel_visible_lines) - panel_visible_lines);
            break;
        default:
            break;
    }
    return false;
}

int arrow_bar_held(int buttons, int y) {
    if (buttons != 1) return 0;
    if (y > 235 && y < 245) return -1;
    if (y > 530 && y < 540) return 1;
    return 0;
}

}  // namespace yolka
