#include "pattern_cells.h"

#include <algorithm>

namespace yolka {

namespace {

constexpr int64_t longest_cell = 6;  // the packing byte and all five fields

// A cell from `src`, which holds at least longest_cell bytes; gives the bytes it took. With the
// top bit of the first byte set, its low five bits say which fields follow; else the five fields
// follow without it.
int64_t unpack_cell(const uint8_t* src, uint8_t (&fields)[5]) {
    const uint8_t packing = src[0];
    if ((packing & 0x80) == 0) {
        std::memcpy(fields, src, 5);
        return 5;
    }
    int64_t taken = 1;
    for (int i = 0; i < 5; ++i) {
        const int present = (packing >> i) & 1;
        fields[i] = static_cast<uint8_t>(src[taken] & -present);
        taken += present;
    }
    return taken;
}

// The same near the end of the data, where missing bytes read as zero.
void read_cell(Reader& in, int64_t end, uint8_t (&fields)[5]) {
    const auto byte = [&] { return in.position() < end ? in.u8() : uint8_t{0}; };
    const uint8_t packing = byte();
    if ((packing & 0x80) == 0) {
        fields[0] = packing;
        for (int i = 1; i < 5; ++i) fields[i] = byte();
        return;
    }
    for (int i = 0; i < 5; ++i) fields[i] = (packing & (1u << i)) != 0 ? byte() : 0;
}

// The cell of row `r` and track `c`, kept when both are.
void store_cell(NoteCell* cells, int r, int c, int kept_rows, int channels,
                const uint8_t (&fields)[5]) {
    if (cells == nullptr || r >= kept_rows || c >= channels) return;
    NoteCell& cell = cells[static_cast<size_t>(r) * channels + c];
    cell.note = fields[0] == 97 ? 255 : fields[0];
    cell.instrument = fields[1] > 128 ? 0 : fields[1];
    cell.volume = fields[2];
    cell.effect = fields[3];
    cell.param = fields[4];
}

}  // namespace

void unpack_pattern_cells(Reader& in, int64_t end, int rows, int file_channels, NoteCell* cells,
                          int kept_rows, int channels) {
    // Cells are read row by row; those of rows and tracks not kept are read and dropped.
    int r = 0;
    int c = 0;
    const auto next = [&] {
        if (++c == file_channels) {
            c = 0;
            ++r;
        }
    };
    uint8_t fields[5];
    while (r < rows) {
        int64_t available = 0;
        const uint8_t* src = in.peek(longest_cell, available);
        available = std::min(available, end - in.position());
        if (available < longest_cell) {
            // Near the end of the data, one at a time; past it every cell reads as empty, with
            // nothing more to store or consume.
            if (in.position() >= end || in.at_end()) return;
            read_cell(in, end, fields);
            store_cell(cells, r, c, kept_rows, channels, fields);
            next();
            continue;
        }
        // As many cells as the buffer surely holds, then the position moves past them.
        int64_t used = 0;
        for (; r < rows && available - used >= longest_cell; next()) {
            used += unpack_cell(src + used, fields);
            store_cell(cells, r, c, kept_rows, channels, fields);
        }
        in.skip(used);
    }
}

}  // namespace yolka
