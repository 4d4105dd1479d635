#include "frame_pixels.h"

#include "frame.h"

namespace yolka {

void window_rgba(BITMAP* back_buffer, uint8_t* rgba) {
    const int depth = bitmap_color_depth(back_buffer);
    for (int y = 0; y < window_height; ++y) {
        if (depth == 16) {
            // The greeting's own depth, every frame: read the rows directly.
            const auto* row = reinterpret_cast<const uint16_t*>(back_buffer->line[y]);
            for (int x = 0; x < window_width; ++x, rgba += 4) {
                rgba[0] = static_cast<uint8_t>(getr16(row[x]));
                rgba[1] = static_cast<uint8_t>(getg16(row[x]));
                rgba[2] = static_cast<uint8_t>(getb16(row[x]));
                rgba[3] = 255;
            }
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

}  // namespace yolka
