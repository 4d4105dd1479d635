// What the screen shows of a song, read from its player: facts fixed at load, and the moment
// being played. Every read of a player happens inside AudioOutput::locked().
#ifndef YOLKA_PLAY_SONG_VIEW_H
#define YOLKA_PLAY_SONG_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "yolka/yolka.h"

namespace play {

constexpr int max_channels = 64;  // Impulse Tracker's tracks

struct Cell {
    uint8_t note;  // 0 none, 1..96, 97 key off
    uint8_t instrument;
    uint8_t volume;
    uint8_t effect;
    uint8_t param;
};

struct SongFacts {
    std::string file;
    std::string title;
    std::string tracker;
    std::string format;  // "XM", "MOD", "S3M", "IT"
    int index = 0;       // place in the list, from 0
    int count = 0;       // files in the list
    int channels = 0;
    int orders = 0;
    int patterns = 0;
    int instruments = 0;
    std::vector<std::string> instrument_names;  // shown where the pattern view is not
    int64_t duration_ms = 0;                    // of what will be played; -1 forever
    int64_t end_ms = -1;                        // where --seconds cuts it; -1 not cut
};

struct Moment {
    yolka_position position{};
    int volume_percent = 100;
    uint64_t muted = 0;  // bit per channel
    int cursor = 0;      // the channel m mutes, moved with < and >
    bool paused = false;
    int peak_left = 0;  // 0..32768
    int peak_right = 0;
    bool has_levels = false;
    float levels[max_channels] = {};  // 0..1 per channel, when the library tells them
};

// One pattern's cells, read once when the pattern comes to play.
struct PatternCells {
    int pattern = -1;
    int rows = 0;
    int channels = 0;
    std::vector<Cell> cells;  // rows x channels
    const Cell& at(int row, int channel) const {
        return cells[static_cast<size_t>(row) * channels + channel];
    }
};

// Reads pattern `pattern` into `out`; false (out empty) when the library cannot tell.
bool read_pattern(yolka_player* song, int pattern, int channels, PatternCells& out);
// Fills moment.levels; false when the library cannot tell.
bool read_levels(yolka_player* song, int channels, Moment& moment);

}  // namespace play

#endif
