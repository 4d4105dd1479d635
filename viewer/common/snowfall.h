// Snow over the whole picture: grey crosses falling a pixel a frame and swaying on a sine.
#ifndef YOLKA_VIEWER_SNOWFALL_H
#define YOLKA_VIEWER_SNOWFALL_H

#include <allegro.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "snow_random.h"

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

// A new flake at the top: three draws from random, in the order x, brightness, amplitude.
void snowflake_spawn(Snowflake& flake, SnowRandom& random);
void snowflake_draw(const Snowflake& flake, BITMAP* target);
void snowflake_move(Snowflake& flake);

// Draws and moves every flake, drops those gone below the window, then adds one new flake.
void snowfall_step(BITMAP* target, Snowflakes& snowflakes, SnowRandom& random);

}  // namespace yolka

#endif
