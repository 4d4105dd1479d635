// The composer's own picture of the song before it is written out: instruments with their
// synthesised sound, patterns of the player's note cells, and the order list.
#ifndef YOLKA_ASSETS_SUMMER_SONG_H
#define YOLKA_ASSETS_SUMMER_SONG_H

#include <cstdint>
#include <string>
#include <vector>

#include "player/player.h"

namespace summer {

struct SongSample {
    std::string name;
    std::vector<int16_t> frames;  // 8-bit samples keep their values in -128..127
    int bits = 16;
    uint8_t loop_mode = 1;  // 1 none, 2 forward, 4 ping-pong
    uint32_t loop_start = 0;
    uint32_t loop_length = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t pan = 128;
    int8_t relative_note = 0;
};

struct SongInstrument {
    std::string name;
    // Envelopes, auto-vibrato, fade-out and the note-to-sample map; its sample pointers stay
    // unused here.
    Instrument header{};
    std::vector<SongSample> samples;
};

struct SongPattern {
    int rows = 64;
    int channels = 0;
    std::vector<NoteCell> cells;  // rows x channels, row by row

    SongPattern(int row_count, int channel_count)
        : rows(row_count), channels(channel_count), cells(size_t(row_count) * channel_count) {}
    NoteCell& at(int row, int channel) { return cells[size_t(row) * channels + channel]; }
};

struct Song {
    std::string name;
    int channel_count = 0;
    int speed = 6;
    int bpm = 125;
    int restart_position = 0;
    std::vector<uint8_t> orders;
    std::vector<SongPattern> patterns;
    std::vector<SongInstrument> instruments;
};

// Builds the whole song: instruments first, then the arrangement that plays them.
Song compose_song();

}  // namespace summer

#endif
