/*
 * Converts one byte at a time through iconv, so a byte the code page does not define leaves only
 * its own entry at 0.
 */
#include "code_page.h"

#include <iconv.h>

#include <cstdint>

namespace yolka::datagen {

std::optional<std::array<char32_t, 256>> code_page_to_unicode(const std::string& code_page) {
    iconv_t cd = iconv_open("UTF-32LE", code_page.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::array<char32_t, 256> table{};
    // Control codes have no printable meaning; their glyphs stay blank.
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) continue;
        // Returns the converter to its initial state, so no byte depends on the one before.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        std::uint8_t out[8];
        char* in_ptr = &in;
        char* out_ptr = reinterpret_cast<char*>(out);
        std::size_t in_left = 1, out_left = sizeof out;
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
            continue;
        if (sizeof out - out_left != 4) continue;
        // The lowest byte comes first: CP866's 0x80 arrives as 10 04 00 00 and becomes 0x0410.
        table[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
    }
    iconv_close(cd);
    return table;
}

}  // namespace yolka::datagen
