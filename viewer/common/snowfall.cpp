/*
 * Runs the snow one frame at a time over a list of flakes that the caller owns, with each new
 * flake's place and look drawn from the caller's generator.
 */
#include "snowfall.h"

#include <new>

namespace yolka {

void snowflake_spawn(Snowflake& flake, SnowRandom& random) {
    flake.x = random.next() % 600;
    flake.y = 0;
    flake.brightness = random.next() % 100 + 100;
    // 0 to 99 seventieths, so at most about 1.41 pixels of sideways step in a frame.
    flake.sway_amplitude = static_cast<double>(random.next() % 100) * (1.0 / 70.0);
    flake.sway_frequency = 1.0;
}

void snowflake_draw(const Snowflake& flake, BITMAP* target) {
    const int colour = makecol(flake.brightness, flake.brightness, flake.brightness);
    putpixel(target, flake.x, flake.y, colour);
    putpixel(target, flake.x + 1, flake.y, colour);
    putpixel(target, flake.x - 1, flake.y, colour);
    putpixel(target, flake.x, flake.y + 1, colour);
    putpixel(target, flake.x, flake.y - 1, colour);
}

void snowflake_move(Snowflake& flake) {
    flake.y += 1;
    const fixed angle = ftofix(flake.y * flake.sway_frequency);
    const fixed sine = fixsin(angle);
    const auto sway = static_cast<fixed>(sine * flake.sway_amplitude);
    // The sway is added to x, not measured from a fixed column, so the steps accumulate. fixtoi
    // rounds to the nearest pixel: an amplitude below 0.5 never reaches one, and such a flake
    // falls straight down.
    flake.x += fixtoi(sway);
}

void snowfall_step(BITMAP* target, Snowflakes& snowflakes, SnowRandom& random) {
    std::size_t index = 0;
    while (index < snowflakes.size()) {
        Snowflake& flake = *snowflakes[index];
        snowflake_draw(flake, target);
        snowflake_move(flake);
        // Tested after the move: a flake is still drawn on row 570 and goes when the move takes it
        // to 571.
        if (flake.y > snow_bottom_row) {
            // The next flake slides into this index and is handled in this same pass.
            snowflakes.erase(snowflakes.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            ++index;
        }
    }
    std::unique_ptr<Snowflake> born(new (std::nothrow) Snowflake);
    // Without memory the frame just gets no new flake, and no numbers are drawn from the
    // generator.
    if (!born) return;
    snowflake_spawn(*born, random);
    snowflakes.push_back(std::move(born));
}

}  // namespace yolka
