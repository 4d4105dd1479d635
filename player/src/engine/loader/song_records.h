// What every format's loader fills and shares: the limits that keep playback inside the
// records, the song's texts, the load outcome, and the allocation of the song's records.
#ifndef YOLKA_PLAYER_SONG_RECORDS_H
#define YOLKA_PLAYER_SONG_RECORDS_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "channels.h"
#include "file_stream.h"
#include "player/player.h"

namespace yolka {

// Limits applied at load time so that playback never leaves the records.
inline constexpr int max_song_length = 256;
inline constexpr int max_pattern_slots = 256;  // order entries are bytes
inline constexpr int max_rows = 256;           // FastTracker 2's own maximum
inline constexpr int max_instruments = 128;    // cells name instruments 1..128
inline constexpr int max_envelope_points = 12;
inline constexpr int default_speed_fallback = 6;
inline constexpr int default_bpm_fallback = 125;
inline constexpr int max_default_bpm = 1000;

// The texts of a song, which playing it does not need: each ends at its field's first zero
// byte, without trailing spaces.
struct SongText {
    char title[21];
    char tracker[21];
    char instruments[max_instruments][23];
    char samples[max_instruments][16][23];
    // What is wrong with a song of a known format that does not load (LoadOutcome::unreadable).
    char problem[96];
};

// The cells of every pattern whose header the file holds but no cells: one block of empty cells
// shared by all songs, as many as the largest pattern has, never written and never released. A
// hostile file declaring hundreds of large patterns in a few bytes costs no memory for them.
extern NoteCell empty_pattern_cells[max_rows * track_limit];
// The cells of a pattern that the order list names and the file does not hold at all (the
// rules decide whether it plays as empty rows or is passed over), shared the same way.
inline constexpr int missing_pattern_rows = 64;
extern NoteCell missing_pattern_cells[missing_pattern_rows * track_limit];

// not_xm: no format's signature; unreadable: a format's signature but a song the loader cannot
// read (why in SongText::problem).
enum class LoadOutcome { ok, not_xm, unreadable, no_memory };

// Releases everything the loader allocated for the song, and the Module itself (from
// song_alloc). Nothing may be playing it.
void song_release(Module* module);

// Zeroed memory for the song's records, released with song_free. Every byte is counted in
// loader_allocated_bytes, which tests clear and read to bound what a file can make us allocate;
// song_live_blocks counts blocks not yet released, so tests see that a free misses nothing.
void* song_alloc(size_t bytes);
void song_free(void* block);
// Both are shared by every song any thread loads.
extern std::atomic<size_t> loader_allocated_bytes;
extern std::atomic<int64_t> song_live_blocks;

}  // namespace yolka

#endif
