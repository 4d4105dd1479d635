// Plain in-memory pictures.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace yolka::datagen {

// One pixel, 8 bits per channel; the default is black.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Pixels lie row by row from the top: at width 640, (3, 2) is element 2 * 640 + 3 = 1283. at()
// does not check its arguments, so callers keep x and y inside the picture.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    RgbImage(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    Rgb& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    // Colours for the pixel values; entries not filled in stay black.
    std::array<Rgb, 256> palette{};

    IndexedImage(int w, int h, std::uint8_t fill = 0)
        : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    std::uint8_t& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

}  // namespace yolka::datagen
