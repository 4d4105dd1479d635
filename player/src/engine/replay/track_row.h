// What one track works with while a row plays: its cell, and the instrument and sample that the
// cell selects. Shared by the row tick and the later ticks so that both choose alike.
#ifndef YOLKA_PLAYER_TRACK_ROW_H
#define YOLKA_PLAYER_TRACK_ROW_H

#include <cstdint>

#include "channels.h"
#include "player/player.h"

namespace yolka {

// Order positions that can be played: the song length, kept inside the 256-entry order table.
inline int32_t orders_in_use(const Module& module) {
    return module.song_length < 0 ? 0 : module.song_length > 256 ? 256 : module.song_length;
}

// The pattern named at an order position, or null when the song holds no such pattern.
const Pattern* pattern_at(const Module& module, int32_t order_position);

// Tracks that have a channel: the song's channel count, at most the size of the channel array.
int tracks_in_use(const Module& module);

// The first cell of the current row, or null when there is nothing to play there (no pattern, no
// cells, no tracks, or a row the pattern lacks).
const NoteCell* current_row_cells(const Module& module);

struct RowSelection {
    const Instrument* instrument;  // never null: the shared empty instrument stands in
    Sample* sample;                // never null: the shared empty sample stands in
    bool instrument_found;         // false when the channel's instrument number is out of range
};

// The instrument and sample that the channel's instrument and note select. Notes beyond the
// sample map, map entries of 16 or more and empty slots all give the empty sample.
RowSelection select_row_sample(const Module& module, const MusicChannel& channel);

// One tick of the volume and then the panning envelope, each only while it is on and running.
void step_envelopes(MusicChannel& channel, const Instrument& instrument);

// After a key-off the fade-out multiplier falls by the instrument's step every tick.
void step_fadeout(MusicChannel& channel, const Instrument& instrument);

}  // namespace yolka

#endif
