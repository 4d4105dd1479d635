#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstring>

namespace yolka {

// A short text put together in a fixed array and cut to it, as snprintf would cut it. The few
// texts the player composes need words and whole numbers only; printf would bring its floating
// point formatting into the WebAssembly build as well.
class ShortText {
  public:
    template <size_t N>
    explicit ShortText(char (&out)[N]) : out_(out), size_(N) {
        out_[0] = '\0';
    }

    ShortText& text(const char* s) {
        put(s, std::strlen(s));
        return *this;
    }

    // `value` in `base`, with leading zeros up to `digits` (for a value not below zero).
    ShortText& number(int value, int base = 10, size_t digits = 1, bool upper = false) {
        char digits_of[16];
        const auto end = std::to_chars(digits_of, digits_of + sizeof digits_of, value, base).ptr;
        const size_t length = static_cast<size_t>(end - digits_of);
        for (size_t i = length; i < digits; ++i) put("0", 1);
        if (upper) {
            std::transform(digits_of, end, digits_of,
                           [](char c) { return static_cast<char>(std::toupper(c)); });
        }
        put(digits_of, length);
        return *this;
    }

  private:
    void put(const char* s, size_t n) {
        n = std::min(n, size_ - 1 - length_);
        std::memcpy(out_ + length_, s, n);
        length_ += n;
        out_[length_] = '\0';
    }

    char* out_;
    size_t size_;
    size_t length_ = 0;
};

}  // namespace yolka
