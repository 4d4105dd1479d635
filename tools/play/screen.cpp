/*
 * Draws the player's screen with curses and reads its keys. start() takes over the terminal and
 * stop() gives it back; in between, show() divides the height among its parts, lets each draw
 * function write into the curses window and sends the result with a single refresh(). Each part
 * except the message line builds a key string from what it is about to draw and returns early if
 * it equals the last one, so whatever blanks an area must also clear its key. The message line
 * uses a dirty flag instead. Scrolling and cursor requests are stored and take effect at the next
 * draw.
 */
#include "screen.h"

#include <curses.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "text.h"

namespace play {

namespace {

// Curses keeps pair 0 for the terminal's own colours, so these start at 1.
enum Pair : short { low = 1, middle, high, playing_row, muted_channel };

constexpr int meter_band_rows = 5;  // four of bars, one of channel numbers

// Writes text at (y, x), cut at the screen's edge; never writes the last cell of the last
// line, which would scroll the screen.
void put(int y, int x, const std::string& text, attr_t attributes = A_NORMAL) {
    // Callers may aim at lines that a small terminal does not have; such text is dropped.
    if (y < 0 || y >= LINES || x >= COLS) return;
    // On an 80-column screen, text at x = 70 has room for 10 characters, or 9 on the last line.
    int room = COLS - x - (y == LINES - 1 ? 1 : 0);
    if (room <= 0) return;
    attron(attributes);
    mvaddnstr(y, x, text.c_str(), std::min<int>(room, static_cast<int>(text.size())));
    attroff(attributes);
}

void clear_line(int y) {
    if (y < 0 || y >= LINES) return;
    move(y, 0);
    clrtoeol();
}

std::string fit(std::string text, int width) {
    if (width <= 0) return "";
    if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(width));
    return text;
}

std::string row_number(int row) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d ", row);
    return text;
}

// Channel numbers from 1; in a column one character wide, the last digit.
std::string channel_label(int channel, int width) {
    std::string label = std::to_string(channel + 1);
    // In one column, channel 12 shows as "2".
    return width >= static_cast<int>(label.size()) ? label : label.substr(label.size() - 1);
}

// Bands of channel meters: enough for a bar and a gap each where the rows allow, at least enough
// for one column each; 0 when even those do not fit in `rows`.
int meter_bands(int channels, int columns, int rows) {
    // Example: 32 channels on 40 columns need at least 1 band and want 2, at 20 channels each.
    // With 15 rows, (15 - 1) / 5 = 2 bands fit; with 8 rows just 1 does, still enough. One row is
    // held back for the gap below the meters.
    if (channels <= 0 || columns <= 0) return 0;
    const int fewest = (channels + columns - 1) / columns;
    const int wanted = (channels + std::max(columns / 2, 1) - 1) / std::max(columns / 2, 1);
    const int bands = std::min(wanted, (rows - 1) / meter_band_rows);
    return bands >= fewest ? bands : 0;
}

}  // namespace

// newterm returns null for a terminal it cannot drive, where initscr would end the program; the
// caller can then go on without a screen. Calling start() while active changes nothing.
bool Screen::start(FILE* out, FILE* in) {
    if (active_) return true;
    SCREEN* terminal = newterm(nullptr, out, in);
    if (terminal == nullptr) return false;
    terminal_ = terminal;
    set_term(terminal);
    active_ = true;
    cbreak();  // Ctrl+C still raises SIGINT, which ends the program cleanly
    noecho();
    nonl();
    // Turns the arrow keys' escape sequences into single codes such as KEY_LEFT; without it their
    // first byte would read as Escape and quit.
    keypad(stdscr, TRUE);
    curs_set(0);
    // Escape alone quits: do not wait long for the rest of a key sequence.
    set_escdelay(25);
    if (has_colors()) {
        start_color();
        // Needed for the -1 backgrounds below, which keep the terminal's own background.
        use_default_colors();
        init_pair(low, COLOR_GREEN, -1);
        init_pair(middle, COLOR_YELLOW, -1);
        init_pair(high, COLOR_RED, -1);
        init_pair(playing_row, COLOR_BLACK, COLOR_CYAN);
        init_pair(muted_channel, COLOR_BLUE, -1);
        colors_ = true;
    }
    layout();
    return true;
}

// Does nothing when not active, so it can be called twice. endwin restores the terminal and has to
// come before delscreen frees the data it works on.
void Screen::stop() {
    if (!active_) return;
    curs_set(1);
    endwin();
    delscreen(static_cast<SCREEN*>(terminal_));
    terminal_ = nullptr;
    active_ = false;
}

int Screen::read_key(int timeout_ms) {
    // A negative timeout would make getch block until a key comes and freeze the display; 0 polls.
    // When time runs out, getch returns ERR.
    timeout(std::max(timeout_ms, 0));
    return getch();
}

// The same message again just extends its ten seconds, with no redraw. The text appears at the
// next show().
void Screen::set_message(const std::string& message) {
    message_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    if (message == message_) return;
    message_ = message;
    message_dirty_ = true;
}

// Runs at the start and after a resize. The erase blanks everything, so every key is emptied too;
// otherwise a part whose content had not changed would stay blank.
void Screen::layout() {
    lines_ = LINES;
    columns_ = COLS;
    erase();
    header_key_.clear();
    progress_key_.clear();
    status_key_.clear();
    output_key_.clear();
    meters_key_.clear();
    pattern_key_.clear();
    instruments_key_.clear();
    message_dirty_ = true;
}

void Screen::show(const SongFacts& facts, const Moment& moment, const PatternCells& pattern) {
    if (!active_) return;
    if (LINES != lines_ || COLS != columns_) layout();
    // A new song starts with its first channels in view and without a leftover cursor request.
    if (facts.file != song_file_) {
        song_file_ = facts.file;
        first_channel_ = 0;
        wanted_channel_ = -1;
    }
    // Rows 0-2 the song, 4 progress, 5 position, 6 output meter; then the channel meters and the
    // pattern as the height allows; the last line for messages.
    const int free_top = 8;
    // Example: 24 lines leave 24 - 8 - 1 = 15 rows. One band of meters takes rows 8 to 12, row 13
    // is the gap, and the pattern gets 15 - 5 - 1 = 9 rows from 14 to 22; row 23 is for messages.
    const int free_rows = lines_ - free_top - 1;
    const int channels = std::min(facts.channels, max_channels);
    meter_bands_ = moment.has_levels ? meter_bands(channels, columns_, free_rows) : 0;
    const int meter_rows = meter_bands_ * meter_band_rows;
    const int pattern_rows = pattern.rows > 0 ? free_rows - meter_rows - (meter_rows ? 1 : 0) : 0;
    meter_top_ = free_top;
    pattern_top_ = free_top + meter_rows + (meter_rows ? 1 : 0);
    // When the split moves, old meters or cells would remain where nothing draws over them, so the
    // whole area is cleared and its three parts are drawn anew.
    if (meter_rows != meter_height_ || std::max(pattern_rows, 0) != pattern_height_) {
        meter_height_ = meter_rows;
        pattern_height_ = std::max(pattern_rows, 0);
        for (int y = free_top; y < lines_ - 1; ++y) clear_line(y);
        meters_key_.clear();
        pattern_key_.clear();
        instruments_key_.clear();
    }
    draw_header(facts);
    draw_progress(facts, moment);
    draw_status(facts, moment);
    draw_output_meter(moment);
    if (meter_height_ > 0) draw_channel_meters(facts, moment);
    // A pattern needs its heading and at least two rows; with less, the instrument names take the
    // space.
    if (pattern_height_ >= 3) {
        draw_pattern(facts, moment, pattern);
    } else {
        draw_instruments(facts);
    }
    draw_message();
    refresh();
}

void Screen::scroll_channels(int pages) {
    // A page is the number of channels last drawn. Just the lower end is checked here;
    // draw_pattern knows the width and limits the upper end.
    first_channel_ = std::max(first_channel_ + pages * std::max(channels_shown_, 1), 0);
}

// Kept as a request, because how many channels fit is known only while drawing.
void Screen::show_channel(int channel) {
    wanted_channel_ = channel;
}

void Screen::draw_header(const SongFacts& facts) {
    std::string count =
        "song " + std::to_string(facts.index + 1) + "/" + std::to_string(facts.count);
    std::string title = facts.title.empty() ? "(untitled)" : facts.title;
    std::string key = title + '\n' + facts.file + '\n' + facts.format + facts.tracker + '\n' +
                      count + '\n' + std::to_string(facts.channels);
    if (key == header_key_) return;
    header_key_ = key;
    for (int y = 0; y < 3; ++y) clear_line(y);
    // The title is cut two columns short of the song count: "song 1/12" has 9 characters, so 80
    // columns leave 69 for the title.
    put(0, 0, fit(title, columns_ - static_cast<int>(count.size()) - 2), A_BOLD);
    put(0, columns_ - static_cast<int>(count.size()), count);
    put(1, 0, "File     " + facts.file);
    put(2, 0,
        "Tracker  " + (facts.tracker.empty() ? std::string("?") : facts.tracker) + " (" +
            facts.format + ")   Channels " + std::to_string(facts.channels) + "   Orders " +
            std::to_string(facts.orders) + "   Patterns " + std::to_string(facts.patterns) +
            "   Instruments " + std::to_string(facts.instruments));
}

void Screen::draw_progress(const SongFacts& facts, const Moment& moment) {
    // A limit set by --seconds takes the place of the song's length, so the bar fills when playing
    // stops.
    const int64_t total = facts.end_ms >= 0 ? facts.end_ms : facts.duration_ms;
    const int64_t now = moment.position.time_ms;
    std::string times = " " + clock_text(now) + " / " + clock_text(total);
    const int width = columns_ - static_cast<int>(times.size()) - 2;
    int filled = 0;
    if (width > 0 && total > 0) {
        // At 30000 of 120000 ms, a bar 60 wide has 15 filled. The minimum keeps a time beyond the
        // total from running over the bracket, and an unknown total leaves the bar empty.
        filled = static_cast<int>(std::min<int64_t>(width, now * width / total));
    }
    std::string key = times + '/' + std::to_string(filled) + '/' + std::to_string(width);
    if (key == progress_key_) return;
    progress_key_ = key;
    clear_line(4);
    if (width > 2) {
        put(4, 0, "[");
        put(4, 1, std::string(static_cast<size_t>(filled), ' '), A_REVERSE);
        put(4, 1 + filled, std::string(static_cast<size_t>(width - filled), '-'));
        put(4, 1 + width, "]");
    }
    // The brackets and the bar take width + 2 columns, so the times end exactly at the right edge.
    put(4, std::max(width + 2, 0), times);
}

void Screen::draw_status(const SongFacts& facts, const Moment& moment) {
    const yolka_position& p = moment.position;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Order %d/%d  Pattern %d  Row %d  Speed %d  BPM %d  Pass %d  Volume %d%%",
                  p.order, facts.orders, p.pattern, p.row, p.speed, p.bpm, p.pass + 1,
                  moment.volume_percent);
    std::string line = text;
    if (moment.paused) line += "  PAUSED";
    if (moment.muted != 0) {
        line += "  Muted";
        for (int c = 0; c < max_channels; ++c) {
            // A mask of 5 has bits 0 and 2 set and prints "Muted 1 3".
            if ((moment.muted >> c) & 1u) line += " " + std::to_string(c + 1);
        }
    }
    if (line == status_key_) return;
    status_key_ = line;
    clear_line(5);
    put(5, 0, line);
}

void Screen::draw_output_meter(const Moment& moment) {
    // 80 columns give (80 - 14) / 2 = 33, capped at 32. Below 22 columns the width drops under 4
    // and no meter is drawn.
    const int width = std::min((columns_ - 14) / 2, 32);
    if (width < 4) return;
    auto bar = [&](int peak) {
        // 32768 is a full bar, so a peak of 16384 fills 16 of 32.
        return static_cast<int>(std::lround(std::min(peak, 32768) * width / 32768.0));
    };
    const int left = bar(moment.peak_left);
    const int right = bar(moment.peak_right);
    std::string key =
        std::to_string(left) + '/' + std::to_string(right) + '/' + std::to_string(width);
    if (key == output_key_) return;
    output_key_ = key;
    clear_line(6);
    int x = 0;
    for (auto [name, fill] : {std::pair{"L ", left}, std::pair{"R ", right}}) {
        put(6, x, name);
        // Red above three quarters: from 25 of 32 on.
        const attr_t shade = colors_ ? COLOR_PAIR(fill * 4 > width * 3 ? high : low) : A_NORMAL;
        put(6, x + 2, std::string(static_cast<size_t>(fill), '#'), shade);
        put(6, x + 2 + fill, std::string(static_cast<size_t>(width - fill), '.'));
        // Two columns for the name, the bar, and a gap of three.
        x += width + 5;
    }
}

void Screen::draw_channel_meters(const SongFacts& facts, const Moment& moment) {
    const int channels = std::min(facts.channels, max_channels);
    if (channels <= 0) return;
    if (meter_bands_ <= 0) return;
    // 32 channels in 2 bands make 16 per band; on 40 columns each then gets 40 / 16 = 2 columns, a
    // bar and a gap. meter_bands has made sure that a band has at least one column per channel.
    const int per_band = (channels + meter_bands_ - 1) / meter_bands_;
    const int step = std::clamp(columns_ / per_band, 1, 4);
    const int shown = std::min(channels, meter_bands_ * (columns_ / step));
    const int height = meter_band_rows - 1;  // the last row holds the channel numbers
    // The cursor and the mutes belong in the key since they change the labels even when no bar
    // moves.
    std::string key = std::to_string(step) + '/' + std::to_string(meter_bands_) + '/' +
                      std::to_string(moment.cursor);
    int heights[max_channels];
    for (int c = 0; c < shown; ++c) {
        // Half rows double the resolution: a level of 0.6 gives 0.6 * 4 * 2 = 4.8, rounded to 5,
        // drawn as two full rows and a half one.
        heights[c] = static_cast<int>(
            std::lround(std::clamp(moment.levels[c], 0.0f, 1.0f) * height * 2));  // half rows
        key += ',' + std::to_string(heights[c]) + ((moment.muted >> c) & 1 ? "m" : "");
    }
    if (key == meters_key_) return;
    meters_key_ = key;
    for (int y = 0; y < meter_height_; ++y) clear_line(meter_top_ + y);
    for (int c = 0; c < shown; ++c) {
        // With 16 channels per band and a step of 2, channel 17 stands in the second band at
        // column 2.
        const int x = c % per_band * step;
        const int top = meter_top_ + c / per_band * meter_band_rows;
        const bool muted = (moment.muted >> c) & 1;
        for (int level = 0; level < height; ++level) {
            const int y = top + height - 1 - level;
            const int units = heights[c] - level * 2;  // 2 full, 1 half
            if (units <= 0) break;
            // With four rows, the lower two are green, the third yellow and the top one red.
            const Pair pair = level * 3 >= height * 2 ? high : level * 3 >= height ? middle : low;
            const attr_t shade = colors_ ? COLOR_PAIR(pair) : A_NORMAL;
            put(y, x,
                std::string(static_cast<size_t>(std::max(step - 1, 1)), units >= 2 ? '#' : '_'),
                shade);
        }
        // The last column of a step is the gap; a step of 1 has none to spare.
        const int label_width = std::max(step - 1, 1);
        const std::string label = muted ? "M" : channel_label(c, label_width);
        const attr_t cursor = c == moment.cursor ? A_REVERSE : A_NORMAL;
        put(top + height, x, fit(label, label_width),
            (muted && colors_ ? COLOR_PAIR(muted_channel) : A_NORMAL) | cursor);
    }
}

void Screen::draw_pattern(const SongFacts& facts, const Moment& moment,
                          const PatternCells& pattern) {
    const int channels = std::min(pattern.channels, max_channels);
    const int row = moment.position.row;
    // The richest cell layout that fits every channel; failing that, as many as fit.
    const int room = columns_ - 4;
    const CellStyle style = facts.format == "MOD"   ? CellStyle::protracker
                            : facts.format == "S3M" ? CellStyle::screamtracker
                            : facts.format == "IT"  ? CellStyle::impulsetracker
                                                    : CellStyle::fasttracker;
    CellWidth width = CellWidth::note;
    // Goes from the widest layout to the narrowest and stops at the first that fits, counting one
    // blank after each cell. If none fits, width is left at note.
    for (CellWidth w : {CellWidth::full, CellWidth::note_instrument, CellWidth::note}) {
        width = w;
        if ((play::cell_columns(w, style) + 1) * channels <= room) break;
    }
    const int cell_columns = play::cell_columns(width, style) + 1;
    const int shown = std::clamp(room / cell_columns, 0, channels);
    // Scrolls no further than needed: with channels 0 to 4 in view, a request for 6 moves the
    // first to 6 - 5 + 1 = 2. If no channel fits at all, the request waits.
    if (wanted_channel_ >= 0 && shown > 0) {
        if (wanted_channel_ < first_channel_) first_channel_ = wanted_channel_;
        if (wanted_channel_ >= first_channel_ + shown) first_channel_ = wanted_channel_ - shown + 1;
        wanted_channel_ = -1;
    }
    const int first = std::clamp(first_channel_, 0, std::max(channels - shown, 0));
    // Storing the limited value stops extra page keys from piling up: with 5 of 8 channels shown,
    // a page from 0 asks for 5 and settles at 3, and one page back reacts at once.
    first_channel_ = first;
    channels_shown_ = shown;
    std::string key = std::to_string(pattern.pattern) + '/' + std::to_string(row) + '/' +
                      std::to_string(moment.muted) + '/' + std::to_string(first) + '+' +
                      std::to_string(shown) + '/' + std::to_string(static_cast<int>(width)) + '/' +
                      std::to_string(moment.cursor) + '/' + facts.file;
    if (key == pattern_key_) return;
    pattern_key_ = key;
    // Heading: channel numbers over their columns, as wide as the cells.
    clear_line(pattern_top_);
    const int label_width = cell_columns - 1;
    for (int i = 0; i < shown; ++i) {
        const int c = first + i;
        const bool muted = (moment.muted >> c) & 1;
        std::string label = muted ? "mute" : channel_label(c, label_width);
        if (!muted && label_width >= 6) label = "Ch " + label;
        const attr_t cursor = c == moment.cursor ? A_REVERSE : A_NORMAL;
        put(pattern_top_, 4 + i * cell_columns, fit(label, label_width),
            (muted && colors_ ? COLOR_PAIR(muted_channel) : A_UNDERLINE) | cursor);
    }
    const int rows = pattern_height_ - 1;
    // The playing row stays on this line while the pattern moves past it. With 8 rows and row 10
    // playing, rows 6 to 13 are shown, with row 10 on the fifth line.
    const int middle_line = rows / 2;
    for (int i = 0; i < rows; ++i) {
        const int y = pattern_top_ + 1 + i;
        const int r = row - middle_line + i;
        clear_line(y);
        // Lines before the first row or after the last stay blank.
        if (r < 0 || r >= pattern.rows) continue;
        const bool playing = r == row;
        const attr_t base =
            playing ? (colors_ ? COLOR_PAIR(playing_row) | A_BOLD : A_REVERSE) : A_NORMAL;
        std::string line = row_number(r);
        for (int c = first; c < first + shown; ++c) {
            line += cell_text(pattern.at(r, c), width, style) + " ";
        }
        // Padding carries the highlight across the screen; the resize also cuts a longer line.
        if (playing) line.resize(static_cast<size_t>(std::max(columns_ - 1, 0)), ' ');
        put(y, 0, line, base);
        // The line is already drawn in one colour, so muted cells are written over it at the same
        // columns. The playing row keeps its highlight.
        if (!playing && colors_) {
            for (int c = first; c < first + shown; ++c) {
                if ((moment.muted >> c) & 1) {
                    put(y, 4 + (c - first) * cell_columns,
                        cell_text(pattern.at(r, c), width, style), COLOR_PAIR(muted_channel));
                }
            }
        }
    }
}

void Screen::draw_instruments(const SongFacts& facts) {
    const int top = pattern_top_;
    const int rows = lines_ - 1 - top - 1;  // a heading, then the names
    if (rows <= 0) return;
    // A resize goes through layout(), which clears this key, so the size need not be part of it.
    std::string key = facts.file + '/' + std::to_string(top);
    if (key == instruments_key_) return;
    instruments_key_ = key;
    for (int y = top; y < lines_ - 1; ++y) clear_line(y);
    put(top, 0, "Instruments", A_UNDERLINE);
    constexpr int column_width = 26;
    const int columns = std::max(columns_ / column_width, 1);
    // Names that do not fit are left out.
    const int count = std::min(static_cast<int>(facts.instrument_names.size()), rows * columns);
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d ", i + 1);
        // Fills column by column: with 14 rows, index 20 goes to the second column, seventh line.
        // Cutting names to 25 of 26 columns leaves a gap.
        put(top + 1 + i % rows, (i / rows) * column_width,
            fit(number + facts.instrument_names[static_cast<size_t>(i)], column_width - 1));
    }
}

void Screen::draw_message() {
    // An expired message is removed here, during a draw, and the key help returns in its place.
    if (!message_.empty() && std::chrono::steady_clock::now() >= message_until_) {
        message_.clear();
        message_dirty_ = true;
    }
    if (!message_dirty_) return;
    message_dirty_ = false;
    clear_line(lines_ - 1);
    put(lines_ - 1, 0,
        message_.empty()
            ? "space pause  <-/-> seek  up/down order  n/p song  +/- vol  1-0 </> m mute  [/] "
              "channels  q quit"
            : message_,
        message_.empty() ? A_DIM : A_BOLD);
}

}  // namespace play
