// A frame as the bytes a screen or a picture file takes.
#ifndef YOLKA_VIEWER_FRAME_PIXELS_H
#define YOLKA_VIEWER_FRAME_PIXELS_H

#include <allegro.h>

#include <cstdint>

namespace yolka {

// The window's part of the back buffer (its top 640 x 570 pixels), row by row, four bytes a
// pixel: red, green and blue as Allegro's own colour functions give them, and 255.
void window_rgba(BITMAP* back_buffer, uint8_t* rgba);

}  // namespace yolka

#endif
