// Reads a FastTracker 2 XM file into a zeroed Module, hardened against damaged and hostile files.
#ifndef YOLKA_PLAYER_XM_LOADER_H
#define YOLKA_PLAYER_XM_LOADER_H

#include <cstddef>
#include <cstdint>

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

// False on a wrong signature, an instrument with more than 16 samples, or a failed allocation;
// the caller then releases the partly filled Module with module_free.
bool xm_load(Module& module, FileStream* stream);

// Zeroed memory for the song's records, released with song_free. Every byte is counted in
// loader_allocated_bytes, which tests clear and read to bound what a file can make us allocate;
// song_live_blocks counts blocks not yet released, so tests see that a free misses nothing.
void* song_alloc(size_t bytes);
void song_free(void* block);
extern size_t loader_allocated_bytes;
extern int64_t song_live_blocks;

}  // namespace yolka

#endif
