/*
 * Copies a pattern's cells and the channel levels out of the player into plain structs, returning
 * false when the library cannot answer.
 */
#include "song_view.h"

namespace play {

bool read_pattern(yolka_player* song, int pattern, int channels, PatternCells& out) {
    out.pattern = pattern;
    out.channels = channels;
    out.rows = yolka_pattern_rows(song, pattern);
    out.cells.assign(static_cast<size_t>(out.rows) * channels, Cell{});
    yolka_cell row[max_channels];
    for (int r = 0; r < out.rows; ++r) {
        // A row that fails throws away the rows already copied, so the caller gets the whole
        // pattern or none of it.
        if (yolka_get_pattern_row(song, pattern, r, row, channels) != YOLKA_OK) {
            out.rows = 0;
            out.cells.clear();
            return false;
        }
        for (int c = 0; c < channels; ++c) {
            out.cells[static_cast<size_t>(r) * channels + c] = {
                row[c].note, row[c].instrument, row[c].volume, row[c].effect, row[c].parameter};
        }
    }
    return out.rows > 0;
}

bool read_levels(yolka_player* song, int channels, Moment& moment) {
    moment.has_levels = yolka_get_channel_levels(song, moment.levels, channels) == YOLKA_OK;
    return moment.has_levels;
}

}  // namespace play
