// A pattern's cells as the XM file packs them. Kept out of the loader's file so that the fuzzing
// build traces comparisons in the structures it parses but not in these cells, where any byte is
// as good as another.
#ifndef YOLKA_PLAYER_PATTERN_CELLS_H
#define YOLKA_PLAYER_PATTERN_CELLS_H

#include "file_reader.h"
#include "player/player.h"

namespace yolka {

// Reads `rows` rows of `file_channels` packed cells from the bytes before `end`, keeping the first
// `kept_rows` rows of the first `channels` tracks in `cells` (kept_rows x channels, zeroed; null
// keeps none). Stops at `end` or the end of the file, leaving the cells not read empty. Key off
// (97) becomes 255 and an instrument past 128 none.
void unpack_pattern_cells(Reader& in, int64_t end, int rows, int file_channels, NoteCell* cells,
                          int kept_rows, int channels);

}  // namespace yolka

#endif
