/*
 * Turns in-memory pictures into uncompressed BMP files. Both write_bmp overloads build the whole
 * file in a byte vector, headers first, then a palette for indexed pictures, then the pixel rows
 * from bottom to top, and save writes it out. The headers state sizes computed from row_bytes
 * before a pixel is added, so each row must be padded to that same length.
 */
#include "image.h"

#include <fstream>

namespace yolka::datagen {

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void bmp_headers(std::vector<std::uint8_t>& out, int width, int height, int bits,
                 std::uint32_t palette_bytes, std::uint32_t row_bytes) {
    // Pixels start after 14 bytes of file header, 40 of info header and the palette: at 54 for 24
    // bits, at 54 + 1024 = 1078 for 8 bits.
    std::uint32_t offset = 14 + 40 + palette_bytes;
    std::uint32_t image_bytes = row_bytes * height;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + image_bytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, width);
    // A positive height declares bottom-up rows, which is why the writers count y down.
    put32(out, height);
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);  // no compression
    put32(out, image_bytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, bits == 8 ? 256 : 0);
    put32(out, 0);
}

bool save(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Flushing first lets a failed write of buffered bytes show in the result; a failed open gives
    // false too.
    return static_cast<bool>(file.flush());
}

}  // namespace

bool write_bmp(const RgbImage& image, const std::string& path) {
    // Rounds up to a multiple of 4 as BMP requires: width 5 gives 15 bytes, and (15 + 3) & ~3 is
    // 16.
    std::uint32_t row_bytes = (image.width * 3 + 3) & ~3u;
    std::vector<std::uint8_t> out;
    bmp_headers(out, image.width, image.height, 24, 0, row_bytes);
    for (int y = image.height - 1; y >= 0; --y) {
        std::size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        out.resize(start + row_bytes, 0);
    }
    return save(out, path);
}

bool write_bmp(const IndexedImage& image, const std::string& path) {
    std::uint32_t row_bytes = (image.width + 3) & ~3u;
    std::vector<std::uint8_t> out;
    bmp_headers(out, image.width, image.height, 8, 256 * 4, row_bytes);
    for (const Rgb& c : image.palette) out.insert(out.end(), {c.b, c.g, c.r, 0});
    for (int y = image.height - 1; y >= 0; --y) {
        std::size_t start = out.size();
        const std::uint8_t* row = image.pixels.data() + std::size_t(y) * image.width;
        out.insert(out.end(), row, row + image.width);
        out.resize(start + row_bytes, 0);
    }
    return save(out, path);
}

}  // namespace yolka::datagen
