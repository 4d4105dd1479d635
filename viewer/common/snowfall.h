// Snow over the whole picture: grey crosses falling a pixel a frame and swaying on a sine.
#ifndef YOLKA_VIEWER_SNOWFALL_H
#define YOLKA_VIEWER_SNOWFALL_H

#include <allegro.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace yolka {

struct Snowflake {
    int32_t x = 0;
    int32_t y = 0;
    double sway_amplitude = 0.0;  // pixels
    double sway_frequency = 1.0;  // angle units (256 a turn) per pixel fallen
    int32_t brightness = 0;       // grey level of the cross
};

// In order of birth; a flake is removed once it has fallen below this row.
using Snowflakes = std::vector<std::unique_ptr<Snowflake>>;
inline constexpr int32_t snow_bottom_row = 570;

void snowflake_spawn(Snowflake& flake);
void snowflake_draw(const Snowflake& flake, BITMAP* target);
void snowflake_move(Snowflake& flake);

// Draws and moves every flake, drops those gone below the window, then adds one new flake.
void snowfall_step(BITMAP* target, Snowflakes& snowflakes);

}  // namespace yolka

#endif
