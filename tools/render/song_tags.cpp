/*
 * Turns the texts stored in a song into the tags of its audio file. Each text goes through
 * song_text_utf8 before it is tested or joined, so blank checks see the cleaned text. The caller's
 * tags are merged last and win over the song's own.
 */
#include "song_tags.h"

#include <algorithm>

namespace render {

std::string song_text_utf8(const char* text) {
    std::string out;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F) continue;
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            // Two UTF-8 bytes, top two bits then low six: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | byte >> 6);
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

Tags song_tags(yolka_player* player, const std::string& file_stem, const Tags& extra) {
    yolka_song_info info;
    yolka_get_song_info(player, &info);
    std::string title = song_text_utf8(info.title);
    // A title of spaces alone counts as none, like an empty one.
    if (title.find_first_not_of(' ') == std::string::npos) title = file_stem;
    const std::string tracker = song_text_utf8(info.tracker);

    std::string comment = std::string(yolka_song_format(player)) + " module";
    if (!tracker.empty()) comment += ", " + tracker;
    // Empty names are the blank lines of a message; the ones after its end are dropped.
    std::vector<std::string> names;
    for (int i = 0; i < info.instruments; ++i) {
        names.push_back(song_text_utf8(yolka_instrument_name(player, i)));
    }
    while (!names.empty() && names.back().find_first_not_of(' ') == std::string::npos) {
        names.pop_back();
    }
    // With the newline before each name, this leaves an empty line under the format line.
    if (!names.empty()) comment += "\n";
    for (const std::string& name : names) comment += "\n" + name;

    Tags tags = {{"title", title}, {"encoder", tracker}, {"comment", comment}};
    for (const auto& [key, value] : extra) {
        // The search also covers keys added from extra, so the last of two equal keys wins.
        const auto same = std::find_if(tags.begin(), tags.end(),
                                       [&](const auto& tag) { return tag.first == key; });
        if (same != tags.end()) {
            same->second = value;
        } else {
            tags.emplace_back(key, value);
        }
    }
    return tags;
}

}  // namespace render
