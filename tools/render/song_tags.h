// The tags a song's own texts give its audio file.
#pragma once

#include <string>

#include "audio_file.h"
#include "yolka/yolka.h"

namespace render {

// Text from a song (8-bit, code page unknown) as UTF-8, its bytes above 127 read as Latin-1
// and its control characters dropped.
std::string song_text_utf8(const char* text);

// title (the file's name when the song has none), encoder (the tracker), comment (the format
// and tracker on its first line, then the instrument names, where trackers' users leave their
// messages), then `extra` in order, each replacing a tag of its key.
Tags song_tags(yolka_player* player, const std::string& file_stem, const Tags& extra);

}  // namespace render
