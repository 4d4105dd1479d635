// A frame composed headless from the datafile and ReadMe.txt the build makes, as start-up
// would take them: catches art and text that the drawing code cannot use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame.h"
#include "greeting_from_folder.h"
#include "test_art.h"

namespace {

TEST(BuiltData, FrameFromTheBuiltDatafileAndReadMe) {
    yolka_test::use_headless_allegro(16);
    if (access(YOLKA_BIN_DIR "/demo2.dat", R_OK) != 0 ||
        access(YOLKA_BIN_DIR "/ReadMe.txt", R_OK) != 0)
        GTEST_SKIP() << "demo2.dat or ReadMe.txt is not built";
    yolka_test::GreetingFromFolder data(YOLKA_BIN_DIR);
    ASSERT_EQ(data.error(), "");
    yolka::Greeting& greeting = data.greeting;
    // The greeting's own data has no card object: its texts are the built-in ones.
    EXPECT_EQ(greeting.texts, yolka::builtin_card_texts());
    BITMAP* sheet = greeting.art.glyph_sheet;
    ASSERT_GE(sheet->w, 272);
    ASSERT_GE(sheet->h, 16);
    ASSERT_GE(greeting.panel.readme_lines.size(), 18u);
    // Where segment 0's text is dense, every glyph comes from the first tinted sheet.
    greeting.marquee.marquee_position = 14.0;

    // The real panel font keeps clear of the marquee, so the greeting can use a backdrop, and a
    // frame built on one is the frame drawn whole.
    ASSERT_TRUE(yolka::backdrop_fits(greeting.art));
    yolka::Greeting built;
    built.art = greeting.art;
    built.marquee = greeting.marquee;
    built.panel = greeting.panel;
    yolka_test::BitmapPtr backdrop(create_bitmap(640, 600));
    built.backdrop = backdrop.get();
    yolka_test::BitmapPtr built_frame(create_bitmap(640, 600));
    built.snow_random = yolka::SnowRandom(7);
    yolka::compose_frame(built, built_frame.get());

    yolka_test::BitmapPtr target(create_bitmap(640, 600));
    greeting.snow_random = yolka::SnowRandom(7);
    yolka::compose_frame(greeting, target.get());
    BITMAP* t = target.get();
    int differing = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 640; ++x)
            differing += getpixel(t, x, y) != getpixel(built_frame.get(), x, y);
    }
    EXPECT_EQ(differing, 0);

    int wish_ink = 0, marquee_ink = 0, panel_ink = 0;
    for (int x = 0; x < 640; ++x) {
        for (int y = 215; y < 231; ++y) wish_ink += getpixel(t, x, y) == makecol(255, 255, 255);
        for (int y = 550; y < 566; ++y) {
            const int p = getpixel(t, x, y);
            if (p == 0) continue;
            ++marquee_ink;
            EXPECT_EQ(getr(p), 0) << x << "," << y;  // red removed by the first sheet's tint
        }
        for (int y = 264; y < 264 + 18 * 15; ++y)
            panel_ink += getpixel(t, x, y) == makecol(255, 255, 255);
    }
    EXPECT_GT(wish_ink, 60 * 10);
    EXPECT_GT(marquee_ink, 500);
    EXPECT_GT(panel_ink, 1000);
    for (int y : {200, 235, 540}) EXPECT_EQ(getpixel(t, 320, y), makecol(255, 255, 255));
}

}  // namespace
