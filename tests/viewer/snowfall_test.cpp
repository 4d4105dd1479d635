/*
 * Pins down the falling snow frame by frame: a flake's shape, the random numbers that make one,
 * its sideways drift and the growth of the population. Single flakes come from flake_at and are
 * drawn on a black 640x600 memory bitmap, where counting lit pixels shows what was painted. Fixed
 * seeds make the random parts repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "snowfall.h"
#include "test_art.h"

namespace {

using yolka::Snowflake;

class Snowfall : public ::testing::Test {
  protected:
    void SetUp() override {
        yolka_test::use_headless_allegro(16);
        target_.reset(create_bitmap(640, 600));
        clear_bitmap(target_.get());
    }
    int lit() { return yolka_test::count_pixels_not_black(target_.get(), 0, 0, 639, 599); }
    yolka_test::BitmapPtr target_;
};

Snowflake flake_at(int x, int y, double amplitude = 0.0, int brightness = 150) {
    Snowflake flake;
    flake.x = x;
    flake.y = y;
    flake.sway_amplitude = amplitude;
    flake.brightness = brightness;
    return flake;
}

TEST_F(Snowfall, FlakeIsAFivePixelCross) {
    yolka::snowflake_draw(flake_at(100, 50, 0.0, 123), target_.get());
    const int grey = makecol(123, 123, 123);
    for (auto [x, y] : {std::pair{100, 50}, {101, 50}, {99, 50}, {100, 51}, {100, 49}}) {
        EXPECT_EQ(getpixel(target_.get(), x, y), grey) << x << "," << y;
    }
    EXPECT_EQ(lit(), 5);
}

TEST_F(Snowfall, CrossesAreClippedAtTheEdges) {
    yolka::snowflake_draw(flake_at(10, 0), target_.get());  // a new flake: row -1 is clipped
    EXPECT_EQ(lit(), 4);
    clear_bitmap(target_.get());
    // The left arm is cut here; in the corner below the right and lower arms are, leaving 5 - 2 =
    // 3.
    yolka::snowflake_draw(flake_at(0, 20), target_.get());
    EXPECT_EQ(lit(), 4);
    clear_bitmap(target_.get());
    yolka::snowflake_draw(flake_at(639, 599), target_.get());
    EXPECT_EQ(lit(), 3);
}

// The sequence is PCG32's (XSH RR) for the seed, halved to 31 bits: the same on every platform.
TEST(SnowRandom, GivesTheSameNumbersEverywhere) {
    yolka::SnowRandom standard;
    for (int32_t expected : {1586404022, 1693074011, 193539300, 1315293009, 646973321}) {
        EXPECT_EQ(standard.next(), expected);
    }
    yolka::SnowRandom seeded(42);
    for (int32_t expected : {1635433963, 897835604, 962320717}) EXPECT_EQ(seeded.next(), expected);
}

TEST_F(Snowfall, SpawnDrawsThreeRandomNumbersInOrder) {
    // A twin generator with the same seed foretells the three draws, so taking them in another
    // order would fail. The ranges are 0 to 599, 100 to 199 and 0 to 99.
    yolka::SnowRandom numbers(1234);
    const int x = numbers.next() % 600;
    const int brightness = numbers.next() % 100 + 100;
    const int amplitude = numbers.next() % 100;
    yolka::SnowRandom random(1234);
    Snowflake flake = flake_at(-5, 77, 3.0);
    yolka::snowflake_spawn(flake, random);
    EXPECT_EQ(flake.x, x);
    EXPECT_EQ(flake.y, 0);
    EXPECT_EQ(flake.brightness, brightness);
    EXPECT_EQ(flake.sway_amplitude, amplitude * 0.014285714285714285);
    EXPECT_EQ(flake.sway_frequency, 1.0);
}

// Offsets from the birth column over a whole fall, for an amplitude of value/70.
std::vector<int> drift(int value) {
    Snowflake flake = flake_at(300, 0, value * (1.0 / 70.0));
    std::vector<int> offsets;
    for (int frame = 0; frame < 570; ++frame) {
        const int before = flake.x;
        yolka::snowflake_move(flake);
        // EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_LE(std::abs(flake.x - before), 1);
        // Stored after the move, so element n is the offset after n + 1 moves.
        offsets.push_back(flake.x - 300);
    }
    return offsets;
}

TEST_F(Snowfall, SwayFollowsTheAmplitude) {
    // 34/70 is about 0.486 and 35/70 is 0.5: these three amplitudes give no movement at all, while
    // 35 below does.
    for (int value : {0, 20, 34}) {
        for (int offset : drift(value)) ASSERT_EQ(offset, 0) << "value " << value;
    }
    const std::vector<int> one = drift(70);
    EXPECT_EQ(*std::max_element(one.begin(), one.end()), 85);
    EXPECT_EQ(*std::min_element(one.begin(), one.end()), 0);
    EXPECT_EQ(one[255], 0);  // back at the birth column 256 frames after birth
    EXPECT_GT(one[100], 0);
    const std::vector<int> most = drift(99);
    EXPECT_EQ(*std::max_element(most.begin(), most.end()), 99);
    EXPECT_EQ(*std::min_element(most.begin(), most.end()), 0);
    const std::vector<int> half = drift(35);
    EXPECT_GT(*std::max_element(half.begin(), half.end()), 0);
}

TEST_F(Snowfall, PopulationGrowsToFiveHundredSeventyOne) {
    yolka::SnowRandom random(7);
    yolka::Snowflakes flakes;
    for (int step = 1; step <= 600; ++step) {
        clear_bitmap(target_.get());
        yolka::snowfall_step(target_.get(), flakes, random);
        // A flake is born in each step and lasts until the step that finds it at row 570, so from
        // step 572 on one leaves as one arrives.
        ASSERT_EQ(flakes.size(), static_cast<std::size_t>(std::min(step, 571))) << step;
        if (step == 571) {
            // The first flake, born in step 1, is at row 570 now and drawn one last time next step.
            EXPECT_EQ(flakes.front()->y, 570);
        }
        if (step == 572) {
            // Its cross was drawn at row 570 before it went.
            EXPECT_GT(yolka_test::count_pixels_not_black(target_.get(), 0, 571, 639, 571), 0);
            // By now this is the second flake. It was drawn at row 569 in this step, so the lit
            // pixels at row 571 belong to the first one.
            EXPECT_EQ(flakes.front()->y, 570);
        }
    }
}

TEST_F(Snowfall, RemovalKeepsTheNextFlakeInTheSameFrame) {
    yolka::Snowflakes flakes;
    // Two neighbours leave in one step, so erasing the first must not make the loop pass over the
    // second.
    for (auto [x, y] : {std::pair{100, 570}, {200, 570}, {300, 10}}) {
        flakes.push_back(std::make_unique<Snowflake>(flake_at(x, y)));
    }
    yolka::SnowRandom random;
    yolka::snowfall_step(target_.get(), flakes, random);
    ASSERT_EQ(flakes.size(), 2u);
    EXPECT_EQ(flakes[0]->y, 11);
    // The new flake comes last and is not drawn in the step of its birth: 3 crosses of 5 pixels
    // make 15.
    EXPECT_EQ(flakes[1]->y, 0);
    EXPECT_EQ(lit(), 15);  // all three were drawn
}

}  // namespace
