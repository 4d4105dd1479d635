#include "datafile_objects.h"

#include <functional>
#include <vector>

namespace yolka::datagen {

namespace {

void put16(std::string& out, unsigned v) {
    out.push_back(char((v >> 8) & 0xFF));
    out.push_back(char(v & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

void put_rgb(std::string& out, Rgb c) {
    out.push_back(char(c.r));
    out.push_back(char(c.g));
    out.push_back(char(c.b));
}

struct Cell {
    int x, y, width, height;  // the interior
};

// The cells, in the grabber's reading order: a cell starts where a pixel, the one right of it
// and the one below it are the grid and the one diagonally below is not; its interior runs
// right and down to the next grid pixel. The search goes on right of the cell found, and from
// the picture's left edge one row further down when it reaches the right edge.
std::vector<Cell> find_cells(int width, int height, const std::function<bool(int, int)>& grid) {
    std::vector<Cell> cells;
    int x = 0, y = 0;
    for (;;) {
        for (;;) {
            if (x + 1 >= width) {
                x = 0;
                ++y;
            }
            if (y + 1 >= height) return cells;
            if (grid(x, y) && grid(x + 1, y) && grid(x, y + 1) && !grid(x + 1, y + 1)) break;
            ++x;
        }
        int w = 0, h = 0;
        while (x + w + 1 < width && !grid(x + w + 1, y + 1)) ++w;
        while (y + h + 1 < height && !grid(x + 1, y + h + 1)) ++h;
        cells.push_back({x + 1, y + 1, w, h});
        x += w;
    }
}

// Font header: the new-format mark, one range, its kind (1 mono, else the colour depth) and the
// characters it spans.
std::string font_header(int kind, std::size_t glyphs) {
    std::string out;
    put16(out, 0);
    put16(out, 1);
    out.push_back(char(kind));
    put32(out, 0x20);
    put32(out, std::uint32_t(0x20 + glyphs - 1));
    return out;
}

}  // namespace

DatafileObject bitmap_object(std::string name, const RgbImage& image) {
    std::string data;
    put16(data, 24);
    put16(data, unsigned(image.width));
    put16(data, unsigned(image.height));
    data.reserve(data.size() + image.pixels.size() * 3);
    for (const Rgb& c : image.pixels) put_rgb(data, c);
    return {std::move(name), datafile_type("BMP "), std::move(data)};
}

DatafileObject palette_object(std::string name, const IndexedImage& image) {
    std::string data;
    for (const Rgb& c : image.palette) {
        put_rgb(data, {std::uint8_t(c.r >> 2), std::uint8_t(c.g >> 2), std::uint8_t(c.b >> 2)});
        data.push_back(0);
    }
    return {std::move(name), datafile_type("PAL "), std::move(data)};
}

DatafileObject bios_font_object(std::string name, const BiosFont& font) {
    std::string data;
    put16(data, 0);
    put16(data, 1);
    data.push_back(1);
    put32(data, 0);
    put32(data, 255);
    for (const Glyph& g : font) {
        put16(data, 8);
        put16(data, 16);
        data.append(reinterpret_cast<const char*>(g.data()), g.size());
    }
    return {std::move(name), datafile_type("FONT"), std::move(data)};
}

std::optional<DatafileObject> grid_font_object(std::string name, const IndexedImage& image) {
    const auto cells =
        find_cells(image.width, image.height, [&](int x, int y) { return image.at(x, y) == 255; });
    if (cells.empty()) return std::nullopt;
    std::string data = font_header(1, cells.size());
    for (const Cell& cell : cells) {
        put16(data, unsigned(cell.width));
        put16(data, unsigned(cell.height));
        // A row is whole bytes, the leftmost pixel in the top bit.
        for (int y = 0; y < cell.height; ++y) {
            for (int x0 = 0; x0 < cell.width; x0 += 8) {
                unsigned byte = 0;
                for (int x = x0; x < x0 + 8 && x < cell.width; ++x)
                    if (image.at(cell.x + x, cell.y + y) != 0) byte |= 0x80u >> (x - x0);
                data.push_back(char(byte));
            }
        }
    }
    return DatafileObject{std::move(name), datafile_type("FONT"), std::move(data)};
}

std::optional<DatafileObject> grid_font_object(std::string name, const RgbImage& image) {
    constexpr Rgb yellow{255, 255, 0};
    const auto cells = find_cells(image.width, image.height,
                                  [&](int x, int y) { return image.at(x, y) == yellow; });
    if (cells.empty()) return std::nullopt;
    std::string data = font_header(24, cells.size());
    for (const Cell& cell : cells) {
        put16(data, unsigned(cell.width));
        put16(data, unsigned(cell.height));
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x) put_rgb(data, image.at(cell.x + x, cell.y + y));
    }
    return DatafileObject{std::move(name), datafile_type("FONT"), std::move(data)};
}

DatafileObject data_object(std::string name, std::string bytes) {
    return {std::move(name), datafile_type("DATA"), std::move(bytes)};
}

}  // namespace yolka::datagen
