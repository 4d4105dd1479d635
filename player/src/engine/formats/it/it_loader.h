// Reads Impulse Tracker IT files (sample and instrument mode, the old instrument layout of
// files before IT 2.00, IT 2.14/2.15 compressed samples) into a zeroed Module, hardened against
// damaged and hostile files.
#ifndef YOLKA_PLAYER_IT_LOADER_H
#define YOLKA_PLAYER_IT_LOADER_H

#include <cstdint>

#include "song_records.h"

namespace yolka {

class Reader;

// Loads the song. Anything but ok leaves a partly filled Module, which the caller releases with
// song_release.
LoadOutcome it_load(Module& module, FileStream* stream, SongText* text = nullptr);

// Decodes `frames` frames of IT 2.14 (or, with `it215`, 2.15) compressed data at the reader's
// position into `out` (16-bit frames; 8-bit data scaled by 256). A damaged stream leaves the
// rest of `out` as it is. Returns the frames decoded.
uint32_t it_decompress(Reader& in, int16_t* out, uint32_t frames, bool sixteen_bit, bool it215);

extern const ModuleFormat it_format;

}  // namespace yolka

#endif
