// The terminal screen (ncurses): what is playing, where, how loud, and the pattern around the
// playing row. Each part is drawn again only when what it shows has changed; ncurses then sends
// the terminal only the cells that differ.
#ifndef YOLKA_PLAY_SCREEN_H
#define YOLKA_PLAY_SCREEN_H

#include <chrono>
#include <cstdio>
#include <string>

#include "song_view.h"

namespace play {

class Screen {
  public:
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen() { stop(); }

    // Takes over the terminal; false when it cannot (no terminal, unknown terminal type).
    // Tests draw to another stream.
    bool start(FILE* out = stdout, FILE* in = stdin);
    // Gives the terminal back as it was. Safe to call more than once.
    void stop();
    bool active() const { return active_; }

    // Waits up to `timeout_ms` for a key; -1 (ERR) when none came.
    int read_key(int timeout_ms);

    // A line shown at the bottom for a while (a skipped file, a failed seek); the keys again
    // after that.
    void set_message(const std::string& message);

    void show(const SongFacts& facts, const Moment& moment, const PatternCells& pattern);

    // Moves the pattern view a page of channels right (+1) or left (-1) when not all fit; a new
    // song starts at its first channel.
    void scroll_channels(int pages);
    // Brings a channel into the pattern view at its next drawing.
    void show_channel(int channel);

  private:
    void layout();
    void draw_header(const SongFacts& facts);
    void draw_progress(const SongFacts& facts, const Moment& moment);
    void draw_status(const SongFacts& facts, const Moment& moment);
    void draw_output_meter(const Moment& moment);
    void draw_channel_meters(const SongFacts& facts, const Moment& moment);
    void draw_pattern(const SongFacts& facts, const Moment& moment, const PatternCells& pattern);
    void draw_instruments(const SongFacts& facts);
    void draw_message();

    bool active_ = false;
    void* terminal_ = nullptr;  // SCREEN*
    bool colors_ = false;
    int lines_ = 0, columns_ = 0;
    int meter_top_ = 0, meter_height_ = 0;  // channel meters; 0 rows when not shown
    int meter_bands_ = 0;                   // rows of meters, for channels too many for one
    int pattern_top_ = 0, pattern_height_ = 0;
    int first_channel_ = 0, channels_shown_ = 0;  // of the pattern view
    int wanted_channel_ = -1;                     // to bring into view; -1 none
    std::string song_file_;
    std::string message_;
    std::chrono::steady_clock::time_point message_until_;
    bool message_dirty_ = true;
    // What each part shows now; a part is drawn when its key differs.
    std::string header_key_, progress_key_, status_key_, output_key_, meters_key_, pattern_key_,
        instruments_key_;
};

}  // namespace play

#endif
