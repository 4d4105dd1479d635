// What a song is, as JSON.
#pragma once

#include <string>

#include "yolka/yolka.h"

namespace render {

// A JSON string; bytes above 127 (old trackers wrote 8-bit code pages) as the Latin-1
// characters of the same number.
std::string json_string(const char* text);

// The song as JSON: spread over lines for one song (path null), on one line with its path
// first for a collection.
std::string info_json(yolka_player* player, const std::string* path);

}  // namespace render
