// XM's stereo image the right way round: a tone panned to one side by any of the format's ways
// comes out of that side, in the library and in the greeting's layer alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "library_songs.h"
#include "offline_render.h"
#include "pan_songs.h"
#include "song_bytes.h"

namespace {

struct Sides {
    double left = 0;
    double right = 0;
};

Sides energies(const std::vector<int16_t>& stereo) {
    Sides s;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
        s.left += static_cast<double>(stereo[i]) * stereo[i];
        s.right += static_cast<double>(stereo[i + 1]) * stereo[i + 1];
    }
    return s;
}

// The greeting's linear law leaves the far side silent at pans 0 and 255; any law the library
// plays XM by leaves it far quieter than the near side, which a swap would make the louder.
void expect_on_its_side(const pan_songs::PanSong& c, const std::vector<int16_t>& stereo,
                        const char* where, bool greeting_law) {
    ASSERT_EQ(stereo.size(), 44100u / 4 * 2) << c.name << " in " << where;
    const Sides s = energies(stereo);
    const double near = c.right ? s.right : s.left;
    const double far = c.right ? s.left : s.right;
    // The tone is loud: an RMS of thousands on its side.
    EXPECT_GT(near, 1000.0 * 1000.0 * static_cast<double>(stereo.size() / 2))
        << c.name << " in " << where;
    EXPECT_LT(far, near / 10) << c.name << " in " << where;
    if (!greeting_law) return;
    if (c.exact) {
        EXPECT_EQ(far, 0.0) << c.name << " in " << where;
    } else {
        // Pan 240 leaves 15/255 of the level on the far side: 1/289 of the energy.
        EXPECT_LT(far, near / 200) << c.name << " in " << where;
        EXPECT_GT(far, 0.0) << c.name << " in " << where;
    }
}

TEST(PanOrientation, EveryWayOfPanningSendsTheToneToItsSide) {
    const size_t frames = 44100 / 4;
    for (const pan_songs::PanSong& c : pan_songs::pan_songs()) {
        const std::vector<uint8_t> bytes = xmwriter::write_xm(c.song);
        library_songs::Player p = library_songs::load(bytes);
        ASSERT_NE(p, nullptr) << c.name;
        const std::vector<int16_t> library = library_songs::render(p.get(), frames);
        expect_on_its_side(c, library, "the library", false);

        Module* module = song_bytes::load(bytes);
        ASSERT_NE(module, nullptr) << c.name;
        const std::vector<int16_t> greeting = yolka::render_song(*module, frames);
        module_free(module);
        expect_on_its_side(c, greeting, "the greeting's layer", true);
    }
}

// Separation narrows the image but keeps each side where it is; 200 % only widens it.
TEST(PanOrientation, SeparationKeepsTheSides) {
    for (const pan_songs::PanSong& c : pan_songs::pan_songs()) {
        if (!c.exact) continue;
        library_songs::Player p = library_songs::load(xmwriter::write_xm(c.song));
        ASSERT_NE(p, nullptr) << c.name;
        ASSERT_EQ(yolka_set_stereo_separation(p.get(), 50), YOLKA_OK);
        const Sides s = energies(library_songs::render(p.get(), 44100 / 4));
        EXPECT_GT(c.right ? s.right : s.left, 2 * (c.right ? s.left : s.right)) << c.name;
        EXPECT_GT(c.right ? s.left : s.right, 0.0) << c.name;
    }
}

}  // namespace
