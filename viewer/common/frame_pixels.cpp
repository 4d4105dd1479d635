/*
 * Converts the window's part of the back buffer to opaque RGBA bytes, either whole or by patching
 * the result of an earlier conversion. Patching relies on a 16-bit copy of the pixels last
 * converted, so the caller has to pass the same copy and the same output buffer together on each
 * call. At depth 16 both ways go through one pixel conversion and give the same bytes.
 */
#include "frame_pixels.h"

#include <cstring>

#include "frame.h"

namespace yolka {

namespace {

void put_rgba16(int pixel, uint8_t* rgba) {
    rgba[0] = static_cast<uint8_t>(getr16(pixel));
    rgba[1] = static_cast<uint8_t>(getg16(pixel));
    rgba[2] = static_cast<uint8_t>(getb16(pixel));
    rgba[3] = 255;
}

}  // namespace

void window_rgba(BITMAP* back_buffer, uint8_t* rgba) {
    const int depth = bitmap_color_depth(back_buffer);
    for (int y = 0; y < window_height; ++y) {
        if (depth == 16) {
            // The greeting's own depth, every frame: read the rows directly.
            const auto* row = reinterpret_cast<const uint16_t*>(back_buffer->line[y]);
            for (int x = 0; x < window_width; ++x, rgba += 4) put_rgba16(row[x], rgba);
            continue;
        }
        for (int x = 0; x < window_width; ++x, rgba += 4) {
            const int pixel = getpixel(back_buffer, x, y);
            rgba[0] = static_cast<uint8_t>(getr_depth(depth, pixel));
            rgba[1] = static_cast<uint8_t>(getg_depth(depth, pixel));
            rgba[2] = static_cast<uint8_t>(getb_depth(depth, pixel));
            rgba[3] = 255;
        }
    }
}

void window_rgba_changes(BITMAP* back_buffer, std::vector<uint16_t>& shown, uint8_t* rgba) {
    static_assert(window_width % 4 == 0);
    if (bitmap_color_depth(back_buffer) != 16) {
        // An emptied copy makes the next 16-bit frame convert in full, since rgba then no longer
        // matches the old copy.
        shown.clear();
        window_rgba(back_buffer, rgba);
        return;
    }
    if (shown.empty()) {
        window_rgba(back_buffer, rgba);
        shown.resize(static_cast<std::size_t>(window_width) * window_height);
        for (int y = 0; y < window_height; ++y) {
            std::memcpy(&shown[static_cast<std::size_t>(y) * window_width], back_buffer->line[y],
                        window_width * sizeof(uint16_t));
        }
        return;
    }
    for (int y = 0; y < window_height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(back_buffer->line[y]);
        uint16_t* before = &shown[static_cast<std::size_t>(y) * window_width];
        uint8_t* out = rgba + static_cast<std::size_t>(y) * window_width * 4;
        // Four pixels at a time: a frame changes few of them.
        for (int x = 0; x < window_width; x += 4) {
            // Four 16-bit pixels fill one uint64_t, and the width being a multiple of 4 keeps the
            // last group, 636 to 639, inside the row.
            uint64_t now = 0;
            uint64_t then = 0;
            std::memcpy(&now, row + x, sizeof now);
            std::memcpy(&then, before + x, sizeof then);
            if (now == then) continue;
            for (int i = x; i < x + 4; ++i) {
                if (row[i] == before[i]) continue;
                // Copy and bytes must change together, or a later comparison would skip a stale
                // pixel.
                before[i] = row[i];
                put_rgba16(row[i], out + static_cast<std::size_t>(i) * 4);
            }
        }
    }
}

}  // namespace yolka
