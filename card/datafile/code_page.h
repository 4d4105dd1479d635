// Byte-to-Unicode tables of 8-bit code pages, taken from the C library's iconv.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace yolka::datagen {

// For every byte value, the code point it stands for in `code_page` (an iconv name such as
// "CP866"), or 0 where the byte means nothing (control codes, undefined bytes).
std::optional<std::array<char32_t, 256>> code_page_to_unicode(const std::string& code_page);

}  // namespace yolka::datagen
