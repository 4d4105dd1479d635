// Reads a FastTracker 2 XM file into a zeroed Module, hardened against damaged and hostile files.
#ifndef YOLKA_PLAYER_XM_LOADER_H
#define YOLKA_PLAYER_XM_LOADER_H

#include "song_records.h"

namespace yolka {

// Anything but ok leaves a partly filled Module, which the caller releases with song_release:
// not_xm for a wrong signature, unreadable for a version older than 1.02 (the reason in
// text->problem), no_memory for a failed allocation. The texts go to `text` when it is not null.
LoadOutcome xm_load(Module& module, FileStream* stream, SongText* text = nullptr);

}  // namespace yolka

#endif
