// The scrollable panel of ReadMe.txt lines between the two arrow bars.
#ifndef YOLKA_VIEWER_README_PANEL_H
#define YOLKA_VIEWER_README_PANEL_H

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace yolka {

// The longest line kept, in bytes; a longer line keeps its first this many bytes.
inline constexpr int readme_line_limit = 254;
inline constexpr int panel_visible_lines = 18;
inline constexpr int panel_line_pitch = 15;
inline constexpr int panel_top_y = 264;

struct ReadmePanel {
    std::vector<std::string> readme_lines;  // CP866 bytes, without line ends
    double scroll_position = 0.0;           // in lines; clamped when a frame is composed
};

// Windows-1251 Cyrillic letters to their CP866 places; every other byte unchanged.
uint8_t cp1251_to_cp866(uint8_t byte);

// Reads every line-feed-terminated line of a stream opened in text mode and appends it,
// converted, to the panel. A CR right before LF is dropped (as Windows text mode does); an
// unterminated last line is not kept; a NUL ends a line's text.
void read_readme_lines(std::FILE* file, ReadmePanel& panel);

// Clamps the scroll position to the lines there are, then draws up to 18 lines from y = 264.
void panel_step(BITMAP* target, FONT* panel_font, ReadmePanel& panel);
// The two halves of panel_step.
void clamp_scroll_position(ReadmePanel& panel);
void draw_panel(BITMAP* target, FONT* panel_font, const ReadmePanel& panel);

// One past the lowest row the panel can draw on with this font, at any scroll position.
int panel_end_row(FONT* panel_font);

}  // namespace yolka

#endif
