/*
 * Turns the description's bytes into keyed values with their places, and holds the UTF-8 and file
 * helpers that the checks share. parse_card_file goes line by line: it decodes the line, skips
 * blanks and comments, then splits it at the equals sign and stores the value under a known key. A
 * faulty line is recorded and passed over, so one run can report several. Values are stored as
 * code points, and their columns count characters from 1, so that later checks can point at a
 * single letter.
 */
#include "card_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace yolka::card {

// Strict decoding: the first fault gives nullopt and no partial text. bad_offset may be null;
// otherwise it gets the offset where the faulty character starts, so the bytes before it are valid
// and can be decoded to count a column.
std::optional<std::u32string> decode_utf8(const std::string& bytes, std::size_t* bad_offset) {
    std::u32string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07;
        } else {
            // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no character. 0xC0 and 0xC1 could begin
            // only overlong two-byte forms, which is why the overlong test below has no case for
            // two bytes.
            if (bad_offset) *bad_offset = i;
            return std::nullopt;
        }
        // i + extra is the character's last byte. A three-byte lead at offset 0 of a two-byte text
        // gives 2 >= 2 and is refused before the loop reads past the end.
        if (extra > 0 && i + extra >= bytes.size()) {
            if (bad_offset) *bad_offset = i;
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                if (bad_offset) *bad_offset = i;
                return std::nullopt;
            }
            // Each further byte adds six bits: for Ж (D0 96) the lead leaves 0x10, and 0x10 << 6 |
            // 0x16 is 0x416.
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode's end are not UTF-8.
        const bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
        if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            if (bad_offset) *bad_offset = i;
            return std::nullopt;
        }
        out += c;
        i += extra + 1;
    }
    return out;
}

// Picks the shortest form by range, so it gives back the bytes decode_utf8 read: 0x416 becomes D0
// 96.
std::string encode_utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool read_file(const std::string& path, std::string& bytes, std::string& error) {
    // A device or a pipe could give bytes without end.
    std::error_code kind;
    // A missing path passes this test on purpose of the order: opening it below then supplies the
    // system's reason. The error_code forms report through kind instead of throwing.
    if (std::filesystem::exists(path, kind) && !std::filesystem::is_regular_file(path, kind)) {
        error = "not a plain file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

// Counting CR as space lets files with CR LF line ends parse like the others.
bool is_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r';
}

}  // namespace

CardFile parse_card_file(const std::string& bytes) {
    CardFile card;
    std::size_t start = 0;
    int number = 0;
    bool section_seen = false;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string raw = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);

        std::size_t bad = 0;
        auto decoded = decode_utf8(raw, &bad);
        if (!decoded) {
            // The message's column counts characters, while bad counts bytes.
            const auto before = decode_utf8(raw.substr(0, bad), nullptr);
            card.errors.push_back(
                {number,
                 "column " + std::to_string((before ? before->size() : 0) + 1) + ": not UTF-8 text",
                 {}});
            continue;
        }
        const std::u32string& line = *decoded;
        std::size_t first = 0;
        while (first < line.size() && is_space(line[first])) ++first;
        // The marks open a comment only at the start of a line; inside a value, # and ; are kept.
        if (first == line.size() || line[first] == U'#' || line[first] == U';') continue;
        std::size_t last = line.size();
        while (last > first && is_space(line[last - 1])) --last;
        if (line[first] == U'[') {
            // The section line may be left out, but may not be repeated or follow a stored value.
            if (line.substr(first, last - first) == U"[card]" && !section_seen &&
                card.values.empty()) {
                section_seen = true;
                continue;
            }
            card.errors.push_back(
                {number, "only one [card] section, before the keys, is known", {}});
            continue;
        }
        // The first equals sign splits the line, so a value may hold others: "wish = a=b" gives
        // "a=b".
        const std::size_t equals = line.find(U'=', first);
        if (equals == std::u32string::npos) {
            card.errors.push_back({number, "not a `key = value` line", {}});
            continue;
        }
        std::size_t key_end = equals;
        while (key_end > first && is_space(line[key_end - 1])) --key_end;
        const std::string key = encode_utf8(line.substr(first, key_end - first));
        if (std::find(card_keys.begin(), card_keys.end(), key) == card_keys.end()) {
            card.errors.push_back({number, "unknown key \"" + key + "\"", {}});
            continue;
        }
        // The first value stays. A line refused for its quote stored nothing, so the same key may
        // still follow it.
        if (card.values.count(key)) {
            card.errors.push_back({number,
                                   key + ": given twice (first on line " +
                                       std::to_string(card.values[key].line) + ")",
                                   key});
            continue;
        }
        std::size_t value_start = equals + 1;
        while (value_start < last && is_space(line[value_start])) ++value_start;
        // last is past the equals sign, which is no space, so the length cannot go below zero;
        // "left =" gives an empty value.
        std::u32string value = line.substr(value_start, last - value_start);
        int column = static_cast<int>(value_start) + 1;
        // Quotes keep spaces at the ends, which are trimmed otherwise. The size test stops a lone
        // quote from serving as both. In year = "2004" the quote is at column 8, so the value's
        // column is 9.
        if (value.size() >= 2 && value.front() == U'"' && value.back() == U'"') {
            value = value.substr(1, value.size() - 2);
            ++column;
        } else if (!value.empty() && value.front() == U'"') {
            card.errors.push_back({number, key + ": the value's closing quote is missing", key});
            continue;
        }
        card.values[key] = {value, number, column};
    }
    return card;
}

}  // namespace yolka::card
