// What a yolka_player holds: the loaded song, its texts, the engine the listener hears, the
// timeline (passes and seek snapshots), and the block being handed out.
#ifndef YOLKA_LIBRARY_PLAYER_RECORD_H
#define YOLKA_LIBRARY_PLAYER_RECORD_H

#include <cstdint>
#include <memory>
#include <vector>

#include "engine.h"
#include "song_loader.h"
#include "timeline.h"
#include "yolka/yolka.h"

struct yolka_player {
    Module* song = nullptr;  // as loaded; its playback fields stay unused
    yolka::SongText* text = nullptr;
    Module live_song{};  // the playback fields of what the listener hears
    yolka::Engine live;
    std::unique_ptr<yolka::Timeline> timeline;
    int32_t rate = YOLKA_DEFAULT_RATE;
    int32_t block_frames = 0;
    int repeat_count = 0;
    float gain = 1.0f;
    int separation = 100;  // stereo separation, percent
    yolka_rules rules = YOLKA_RULES_TRACKER;
    const ModuleFormat* loaded_format = nullptr;  // the loader's rules (null: the greeting's XM)
    char warning[96] = "";   // what of the song is not played (yolka_song_warning)
    int64_t end_frame = -1;  // where the last pass ends; -1 while repeating forever

    // The block of the song being handed out: its mix, which block it is, the next frame of it
    // to hand out, and the ticks that start in it (with the one in progress at its start).
    std::vector<float> block;
    int64_t block_index = 0;
    int32_t offset = 0;
    int64_t frame = 0;  // frames handed out since the start, along the timeline
    static constexpr int tick_capacity = 32;
    struct TickStart {
        int32_t offset;
        yolka::TickInfo info;
    };
    TickStart ticks[tick_capacity];
    int tick_count = 0;
    yolka::TickInfo playing_at_start{};
    std::vector<float> scaled;  // the block times the gain, for conversion

    ~yolka_player();
};

#endif
