/*
 * Builds the JSON description of a loaded song by appending to one string. info_json asks the
 * player for its details and names, adds them in a fixed order of keys, and passes their text
 * through json_string so that quotes, backslashes and control bytes cannot break the result. A
 * null path selects the indented layout; otherwise the object stays on one line ending in a
 * newline.
 */
#include "song_json.h"

#include <cstdio>

namespace render {

std::string json_string(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7F) {
            // A byte needs at most two hex digits, so the escape is six characters and its
            // terminator fits.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

std::string info_json(yolka_player* player, const std::string* path) {
    const char* inner = path == nullptr ? "\n    " : "";
    yolka_song_info info;
    yolka_get_song_info(player, &info);
    std::string out = "{";
    // The value is appended as it stands: text must already be quoted, numbers are bare digits. A
    // length above 1 means a field follows the opening brace, so a comma is due.
    auto field = [&](const char* name, const std::string& value) {
        if (out.size() > 1) out += ',';
        if (path == nullptr) out += "\n  ";
        out += '"';
        out += name;
        out += "\": ";
        out += value;
    };
    if (path != nullptr) field("path", json_string(path->c_str()));
    field("title", json_string(info.title));
    field("format", json_string(yolka_song_format(player)));
    field("tracker", json_string(info.tracker));
    field("warning", json_string(yolka_song_warning(player)));
    field("channels", std::to_string(info.channels));
    field("orders", std::to_string(info.orders));
    field("restart_order", std::to_string(info.restart_order));
    field("patterns", std::to_string(info.patterns));
    field("frequency_table",
          info.frequency_table == YOLKA_FREQUENCIES_LINEAR ? "\"linear\"" : "\"amiga\"");
    field("initial_speed", std::to_string(info.initial_speed));
    field("initial_bpm", std::to_string(info.initial_bpm));
    field("pass_ms", std::to_string(info.pass_ms));
    field("duration_ms", std::to_string(info.duration_ms));
    field("sample_rate", std::to_string(info.sample_rate));
    field("samples", std::to_string(info.samples));
    std::string instruments = "[";
    for (int i = 0; i < info.instruments; ++i) {
        if (i > 0) instruments += ',';
        instruments += inner;
        instruments += "{\"name\": ";
        instruments += json_string(yolka_instrument_name(player, i));
        instruments += ", \"samples\": [";
        const int count = yolka_instrument_sample_count(player, i);
        for (int j = 0; j < count; ++j) {
            if (j > 0) instruments += ", ";
            instruments += json_string(yolka_sample_name(player, i, j));
        }
        instruments += "]}";
    }
    // With no instruments the list closes as [] in both layouts.
    instruments += info.instruments > 0 && path == nullptr ? "\n  ]" : "]";
    field("instruments", instruments);
    out += path == nullptr ? "\n}\n" : "}\n";
    return out;
}

}  // namespace render
