// Windows-1251 texts written in the source as UTF-8 and converted while compiling, so the
// sources stay readable and a character outside the code page stops the build.
#ifndef YOLKA_VIEWER_CP1251_TEXT_H
#define YOLKA_VIEWER_CP1251_TEXT_H

#include <cstddef>
#include <string_view>

namespace yolka {

template <std::size_t Capacity>
struct Cp1251Text {
    char bytes[Capacity] = {};  // always NUL-terminated
    std::size_t size = 0;

    constexpr std::string_view view() const { return {bytes, size}; }
    constexpr const char* c_str() const { return bytes; }
};

// Converts ASCII and the Cyrillic letters (with Ё and ё); anything else fails to compile.
template <std::size_t N>
consteval Cp1251Text<N> cp1251(const char (&utf8)[N]) {
    Cp1251Text<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.bytes[out.size++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) != 0xC0 || i + 2 >= N) throw "only two-byte UTF-8 sequences are used";
        const unsigned code =
            ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        unsigned byte = 0;
        if (code >= 0x410 && code <= 0x44F) {
            byte = code - 0x410 + 0xC0;
        } else if (code == 0x401) {
            byte = 0xA8;
        } else if (code == 0x451) {
            byte = 0xB8;
        } else {
            throw "character outside the Cyrillic letters";
        }
        out.bytes[out.size++] = static_cast<char>(byte);
        i += 2;
    }
    return out;
}

}  // namespace yolka

#endif
