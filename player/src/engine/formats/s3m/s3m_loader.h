// Reads a ScreamTracker 3 S3M file into a zeroed Module, hardened against damaged and hostile
// files.
#ifndef YOLKA_PLAYER_S3M_LOADER_H
#define YOLKA_PLAYER_S3M_LOADER_H

#include "song_records.h"

namespace yolka {

// Whether the content is an S3M song: its signature at 0x2C.
bool is_s3m(const uint8_t* head, size_t size);

// As xm_load: not_xm for a wrong signature, no_memory for a failed allocation. Samples stored in
// a packing ScreamTracker never shipped, AdLib instruments and damaged parts load silent.
LoadOutcome s3m_load(Module& module, FileStream* stream, SongText* text = nullptr);

// S3M cells in the Module: note 0 none, 1..120 octave * 12 + semitone + 1, note_cut for ^^;
// volume 0 none, else s3m_volume_base + 0..64; effect 1..26 the command letter (A = 1).
inline constexpr uint8_t s3m_note_cut = 254;
inline constexpr uint8_t s3m_volume_base = 0x10;

}  // namespace yolka

#endif
