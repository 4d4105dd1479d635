#include "readme_panel.h"

#include <array>
#include <cstring>

namespace yolka {

uint8_t cp1251_to_cp866(uint8_t byte) {
    if (byte >= 0xC0 && byte <= 0xEF) return static_cast<uint8_t>(byte - 0x40);
    if (byte >= 0xF0) return static_cast<uint8_t>(byte - 0x10);
    if (byte == 0xA8) return 0xF0;
    if (byte == 0xB8) return 0xF1;
    return byte;
}

namespace {

// One character as Windows' text mode delivers it: CR LF reads as LF.
int text_mode_getc(std::FILE* file) {
    const int c = std::getc(file);
    if (c != '\r') return c;
    const int next = std::getc(file);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file);
    return c;
}

void store_line(const char* text, ReadmePanel& panel) {
    std::string line(text, std::strlen(text));
    for (char& c : line) c = static_cast<char>(cp1251_to_cp866(static_cast<uint8_t>(c)));
    panel.readme_lines.push_back(std::move(line));
}

}  // namespace

void read_readme_lines(std::FILE* file, ReadmePanel& panel) {
    std::array<char, readme_line_limit + 1> buffer{};
    int index = 0;
    for (;;) {
        const int c = text_mode_getc(file);
        // The end is known only from the stream: a 0xFF byte is a letter, not the end.
        if (std::feof(file) || std::ferror(file)) return;
        if (c == '\n') {
            buffer[index] = '\0';
            store_line(buffer.data(), panel);
            index = 0;
            continue;
        }
        // Past the buffer's room the rest of an over-long line is skipped up to its end.
        if (index < readme_line_limit) buffer[index++] = static_cast<char>(c);
    }
}

void panel_step(BITMAP* target, FONT* panel_font, ReadmePanel& panel) {
    clamp_scroll_position(panel);
    draw_panel(target, panel_font, panel);
}

void clamp_scroll_position(ReadmePanel& panel) {
    const double count = static_cast<double>(panel.readme_lines.size());
    double& scroll = panel.scroll_position;
    if (scroll > count) scroll = count;
    if (!(scroll >= 0.0)) scroll = 0.0;
}

void draw_panel(BITMAP* target, FONT* panel_font, const ReadmePanel& panel) {
    const double count = static_cast<double>(panel.readme_lines.size());
    const double scroll = panel.scroll_position;
    const int white = makecol(255, 255, 255);
    for (int k = 0; k < panel_visible_lines; ++k) {
        if (k + scroll >= count) break;
        const int first = static_cast<int>(scroll);
        const int offset = static_cast<int>((scroll - first) * 15.0);
        textprintf_ex(target, panel_font, 20, panel_top_y + panel_line_pitch * k - offset, white, 0,
                      "%s", panel.readme_lines[first + k].c_str());
    }
}

int panel_end_row(FONT* panel_font) {
    // The last line sits lowest when the position is a whole number.
    return panel_top_y + panel_line_pitch * (panel_visible_lines - 1) + text_height(panel_font);
}

}  // namespace yolka
