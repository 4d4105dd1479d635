// A small floating-point painting surface for the header pictures: shapes given as signed
// distance functions (negative inside), anti-aliased over one pixel, painted with any colour
// function and opacity; text from coverage maps; a final ordered dither to the 5-6-5 grid.
#pragma once

#include <functional>
#include <vector>

#include "image.h"
#include "truetype.h"

namespace yolka::datagen {

struct Color {
    float r = 0, g = 0, b = 0;
};

Color mix(Color a, Color b, float t);
inline Color rgb(int r, int g, int b) {
    return {float(r), float(g), float(b)};
}

struct Box {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};

using Distance = std::function<float(float x, float y)>;
using Paint = std::function<Color(float x, float y)>;

inline Paint solid(Color c) {
    return [c](float, float) { return c; };
}

// The length of (dx, dy), computed in double and rounded once. glibc's hypotf does exactly this,
// and the web build's C library (musl) rounds twice, so hypotf would paint a few pixels apart in
// the browser; every distance here goes through this instead.
float distance(float dx, float dy);

// Signed distances to common shapes.
float circle_distance(float x, float y, float cx, float cy, float r);
float ellipse_distance(float x, float y, float cx, float cy, float rx, float ry);
float segment_distance(float x, float y, float ax, float ay, float bx, float by);
struct Point {
    float x, y;
};
float polygon_distance(float x, float y, const std::vector<Point>& points);
std::vector<Point> star_points(float cx, float cy, float outer, float inner, int tips, float turn);

class Canvas {
  public:
    Canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    Color& at(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }
    Color at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

    void fill(const Paint& paint);
    // Paints inside the shape, edges anti-aliased; only pixels in `box` are visited.
    void draw(Box box, const Distance& shape, const Paint& paint, float opacity = 1.0f);
    // A soft halo: opacity falls off as exp(-distance / radius) outside the shape.
    void glow(Box box, const Distance& shape, Color color, float radius, float opacity);
    // Paints with a coverage map as the shape, its top-left corner at (x, y).
    void draw_coverage(const Coverage& coverage, int x, int y, const Paint& paint,
                       float opacity = 1.0f);
    void plot(float x, float y, Color color, float opacity);

    // The picture on the 24-bit grid; with `dither`, an ordered dither onto the colours a 16-bit
    // (5-6-5) screen can show, so gradients do not band when the greeting runs at that depth.
    RgbImage to_image(bool dither) const;

  private:
    int width_, height_;
    std::vector<Color> pixels_;
};

// A coverage map grown by `radius` pixels (a dilation), for outlines around text.
Coverage dilate(const Coverage& in, int radius, int margin);
// Box-blurred coverage (three passes approximate a Gaussian), grown by `margin` on every side.
Coverage blur(const Coverage& in, int radius, int margin);

}  // namespace yolka::datagen
