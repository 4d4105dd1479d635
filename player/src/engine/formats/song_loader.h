// Loads a song of any format the player knows, telling the format from the file's content.
#ifndef YOLKA_PLAYER_SONG_LOADER_H
#define YOLKA_PLAYER_SONG_LOADER_H

#include "song_records.h"

namespace yolka {

// As xm_load, for every format: not_xm when the content is no format the player knows.
LoadOutcome song_load(Module& module, FileStream* stream, SongText* text = nullptr);

}  // namespace yolka

#endif
