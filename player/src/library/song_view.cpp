// What a display shows of a player beside its sound: the pattern cells and how loud each
// channel plays.
#include <algorithm>
#include <cmath>

#include "format.h"
#include "ft2_rules.h"
#include "player_record.h"

using namespace yolka;

extern "C" {

int yolka_pattern_rows(const yolka_player* player, int pattern) {
    if (player == nullptr || pattern < 0 || pattern >= player->song->pattern_count) return 0;
    return player->song->patterns[pattern].row_count;
}

yolka_status yolka_get_pattern_row(const yolka_player* player, int pattern, int row,
                                   yolka_cell* cells, int count) {
    if (cells == nullptr || count < 0 || row < 0 || row >= yolka_pattern_rows(player, pattern)) {
        return YOLKA_ERROR_ARGUMENT;
    }
    const Module& song = *player->song;
    const Pattern& p = song.patterns[pattern];
    const int shown = std::min(count, static_cast<int>(song.channel_count));
    for (int c = 0; c < shown; ++c) {
        yolka_cell cell{};
        if (p.cells != nullptr) {
            const NoteCell& n = p.cells[static_cast<size_t>(row) * song.channel_count + c];
            // The loader keeps key off as 255; XM files and their trackers call it 97. IT's
            // notes reach 120, so its cells keep 255 (off), 254 (cut) and 253 (fade).
            const bool keeps = format_of(song).name[0] == 'I';
            cell = {n.note == 255 && !keeps ? uint8_t{97} : n.note, n.instrument, n.volume,
                    n.effect, n.param};
        }
        cells[c] = cell;
    }
    return YOLKA_OK;
}

yolka_status yolka_get_channel_levels(const yolka_player* player, float* levels, int count) {
    if (player == nullptr || levels == nullptr || count < 0) return YOLKA_ERROR_ARGUMENT;
    const Engine& engine = player->live;
    const int channels = player->song->channel_count;
    // A track sounds through its voices i and i + 32 (a note fading out under a new one) and
    // through the background notes it sent on (IT); the loudest is the track's level. Levels are
    // 24.8 of a volume that tops at 127.
    constexpr float full = 127.0f * 256.0f;
    // Under an equal-power pan law the two sides' squares add up to half the volume's.
    const bool equal_power = plays_ft2_rules(player->song->format);
    for (int c = 0; c < count; ++c) levels[c] = 0.0f;
    for (int i = 0; i < engine.voices_in_use; i = next_voice(engine, i)) {
        const MixVoice& voice = engine.voices[i];
        if (voice.sample == nullptr) continue;
        const int c = track_of_voice(voice, i);
        if (c >= count || c >= channels || ((engine.muted_tracks >> c) & 1) != 0) continue;
        const float unit = voice.fine_gain != 0 ? 1.0f / 256 : 1.0f;
        const float left = static_cast<float>(voice.left_level) * unit;
        const float right = static_cast<float>(voice.right_level) * unit;
        const float sum =
            equal_power ? std::sqrt(2.0f * (left * left + right * right)) : left + right;
        levels[c] = std::max(levels[c], std::clamp(sum / full, 0.0f, 1.0f));
    }
    return YOLKA_OK;
}

}  // extern "C"
