/*
 * Composes the greeting's frames and runs the loop that shows them. A timer tick or a key sets
 * frame_pending; the loop clears it, composes into the back buffer, and copies that buffer to the
 * window on every pass it completes, new frame or not. Keys and mouse shift the panel's scroll
 * position, which the next composed frame picks up, and Escape ends the loop.
 */
#include "frame.h"

#include "cp1251_text.h"

namespace yolka {

namespace {

constexpr auto wish = cp1251("С Новым годом! Пусть все ваши желания сбудутся в новом году!");
// One byte a character in this code page, so the wish's 60 characters must give 60 bytes.
static_assert(wish.size == 60);

// Two nested outlines, ten rows high from top, with an arrow centred on column 320. apply_mouse
// repeats the bars' rows as plain numbers, so moving a bar means changing both.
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

const std::string_view greeting_line = wish.view();

std::atomic<bool> frame_pending{false};

void frame_timer_tick() {
    frame_pending.store(true, std::memory_order_relaxed);
}

void compose_frame(Greeting& greeting, BITMAP* target) {
    const GreetingArt& art = greeting.art;
    const int white = makecol(255, 255, 255);

    clear_bitmap(target);
    blit(art.header_left, target, 0, 0, 0, 10, art.header_left->w, art.header_left->h);
    blit(art.header_middle, target, 0, 0, 155, 10, art.header_middle->w, art.header_middle->h);
    blit(art.header_right, target, 0, 0, 485, 10, art.header_right->w, art.header_right->h);

    // Colour -1 keeps a colour font's own colours; the team line below passes white instead.
    textout_ex(target, art.caption_font, "Tolvene", 5, 150, -1, 0);
    textout_ex(target, art.caption_font, "and", 252, 150, -1, 0);
    textout_ex(target, art.caption_font, "Vantoro", 470, 150, -1, 0);
    textout_ex(target, art.team_font, "team", 540, 180, white, 0);

    line(target, 0, 200, 640, 200, white);
    line(target, 0, 235, 640, 235, white);
    line(target, 0, 540, 640, 540, white);
    draw_arrow_bar(target, 236, true);
    draw_arrow_bar(target, 530, false);

    // The wish and the panel are single-byte code pages, not UTF-8.
    set_uformat(U_ASCII);
    textout_ex(target, art.greeting_font, wish.c_str(), 50, 215, white, 0);

    marquee_step(target, greeting.marquee);
    panel_step(target, art.panel_font, greeting.panel);
    // Drawn last so that the flakes lie over the pictures, the text and the panel.
    snowfall_step(target, greeting.snowflakes);
}

// Returns true only for Escape, which ends the loop. The page keys move the position by 10, the
// arrow keys by 0.1, and neither end of the text is checked here.
bool apply_key(int scancode, double& scroll_position) {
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
        default:
            break;
    }
    return false;
}

void apply_mouse(int buttons, int y, double& scroll_position) {
    // The left button alone counts: with the right one held as well, buttons is 3 and nothing
    // scrolls.
    if (buttons != 1) return;
    // Rows 236 to 244, on the upper bar, scroll back; rows 531 to 539, on the lower one, scroll
    // forward.
    if (y > 235 && y < 245) scroll_position -= 0.1;
    if (y > 530 && y < 540) scroll_position += 0.1;
}

void run_frame_loop(Greeting& greeting) {
    for (;;) {
        if (frame_pending.load(std::memory_order_relaxed)) {
            // Cleared before composing, so a tick that arrives during the work still brings
            // another frame.
            frame_pending.store(false, std::memory_order_relaxed);
            compose_frame(greeting, greeting.back_buffer);
        }
        if (keypressed()) {
            // Any key asks for a frame, so its scrolling shows on the next pass without waiting
            // for the timer.
            frame_pending.store(true, std::memory_order_relaxed);
            if (apply_key(readkey() >> 8, greeting.panel.scroll_position)) return;
        }
        scare_mouse();
        blit(greeting.back_buffer, screen, 0, 0, 0, 0, window_width, window_height);
        unscare_mouse();
        // Reads the button's present state on each pass, so holding it down on a bar keeps
        // scrolling.
        apply_mouse(mouse_b, mouse_y, greeting.panel.scroll_position);
    }
}

}  // namespace yolka
