// Reading a card description: a UTF-8 text of `key = value` lines.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace yolka::card {

// Every key a card may give; each is optional.
inline const std::vector<std::string> card_keys = {
    "year",  "left_initial", "right_initial", "header",   "left",     "middle", "right",
    "under", "wish",         "marquee1",      "marquee2", "marquee3", "text",   "song"};

struct CardValue {
    std::u32string text;  // the value, decoded
    int line = 0;         // where it was given
    int column = 0;       // of the value's first character, counted in characters from 1
};

// One thing wrong with a card, as it is shown: "FILE:LINE: what" (LINE 0: no line).
struct CardError {
    int line = 0;
    std::string message;
    std::string key;  // the key the line gives, when the fault is in its value
};

struct CardFile {
    std::map<std::string, CardValue> values;
    std::vector<CardError> errors;
};

// Lines are `key = value`, blank, or comments starting with # or ;. Spaces around the value go;
// a value in double quotes keeps everything between them. A first line may start with a UTF-8
// byte-order mark, and a `[card]` section line is allowed before the keys.
CardFile parse_card_file(const std::string& bytes);

// Decodes UTF-8; on a malformed sequence, nullopt and the byte offset where it starts.
std::optional<std::u32string> decode_utf8(const std::string& bytes, std::size_t* bad_offset);
std::string encode_utf8(const std::u32string& text);

// A whole file's bytes; false, with the system's reason in error, when it cannot be read.
bool read_file(const std::string& path, std::string& bytes, std::string& error);

}  // namespace yolka::card
