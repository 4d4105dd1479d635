// A frame as the bytes a screen or a picture file takes.
#ifndef YOLKA_VIEWER_FRAME_PIXELS_H
#define YOLKA_VIEWER_FRAME_PIXELS_H

#include <allegro.h>

#include <cstdint>
#include <vector>

namespace yolka {

// The window's part of the back buffer (its top 640 x 570 pixels), row by row, four bytes a
// pixel: red, green and blue as Allegro's own colour functions give them, and 255.
void window_rgba(BITMAP* back_buffer, uint8_t* rgba);

// The same for a window drawn again over the one rgba holds: only the pixels whose colour differs
// from `shown` (the 16-bit pixels rgba was made from) are converted, and `shown` follows them.
// An empty `shown` or a depth other than 16 converts the whole window.
void window_rgba_changes(BITMAP* back_buffer, std::vector<uint16_t>& shown, uint8_t* rgba);

}  // namespace yolka

#endif
