/*
 * Paints in floating-point colour and rounds to bytes only in to_image, which leaves the canvas as
 * it was. Shapes are distance functions sampled at pixel centres: draw turns the distance into
 * coverage and blends with mix, while glow adds light on top. Text arrives as coverage maps, which
 * dilate and blur can widen before draw_coverage paints them. Each call works on what earlier
 * calls left, so the order of painting shows in the result.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yolka::datagen {

// A t of 0 gives a and 1 gives b; t is not clamped here, so callers keep it in that range.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

namespace {

double squared(float dx, float dy) {
    return double(dx) * dx + double(dy) * dy;
}

float root(double squared_distance) {
    return static_cast<float>(std::sqrt(squared_distance));
}

// The squared length from (x, y) to the segment, of which segment_distance takes the root.
double segment_squared(float x, float y, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // Clamping the projection to 0..1 makes points beyond an end measure to that end. A segment of
    // no length takes t = 0, which avoids dividing by zero and gives the distance to its one
    // point.
    float t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return squared(x - (ax + t * dx), y - (ay + t * dy));
}

}  // namespace

float distance(float dx, float dy) {
    return root(squared(dx, dy));
}

float circle_distance(float x, float y, float cx, float cy, float r) {
    return distance(x - cx, y - cy) - r;
}

float ellipse_distance(float x, float y, float cx, float cy, float rx, float ry) {
    // Dividing by the radii maps the ellipse to a unit circle, so both must be non-zero. With
    // radii 10 and 5, the centre has k = 0 and yields -5, and the rim has k = 1 and yields 0.
    float k = distance((x - cx) / rx, (y - cy) / ry);
    return (k - 1.0f) * std::min(rx, ry);  // close enough near the edge, which is all we need
}

float segment_distance(float x, float y, float ax, float ay, float bx, float by) {
    return root(segment_squared(x, y, ax, ay, bx, by));
}

float polygon_distance(float x, float y, const std::vector<Point>& pts) {
    // The root of the least square is the least root, to the bit (the root and the rounding to
    // float never reverse an order), and costs one root instead of one an edge.
    double best_squared = std::numeric_limits<double>::infinity();
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is covered too. With no
    // points the loop does not run, whatever j wrapped to.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Point &a = pts[i], &b = pts[j];
        best_squared = std::min(best_squared, segment_squared(x, y, a.x, a.y, b.x, b.y));
        // Even-odd rule: each edge crossed to the right of the point flips the answer. A
        // horizontal edge fails the first test, so the division never sees equal y values.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    // The cap turns the infinity left by an empty polygon into a large finite distance outside.
    const float best = std::min(1e9f, root(best_squared));
    return inside ? -best : best;
}

std::vector<Point> star_points(float cx, float cy, float outer, float inner, int tips, float turn) {
    std::vector<Point> pts;
    for (int i = 0; i < 2 * tips; ++i) {
        // Outer and inner points alternate, clockwise on screen and starting straight up when turn
        // is 0. Five tips give ten points, 36 degrees apart.
        float a = turn + float(M_PI) * i / tips;
        float r = (i % 2) ? inner : outer;
        pts.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
    }
    return pts;
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(std::size_t(width) * height) {}

void Canvas::fill(const Paint& paint) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) at(x, y) = paint(x + 0.5f, y + 0.5f);
}

void Canvas::draw(Box box, const Distance& shape, const Paint& paint, float opacity) {
    // The box is clipped to the canvas because at() does not check its indices.
    for (int y = std::max(0, box.y0); y < std::min(height_, box.y1); ++y)
        for (int x = std::max(0, box.x0); x < std::min(width_, box.x1); ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // An edge through the pixel's centre gives half coverage; half a pixel further in
            // gives 1, and half a pixel further out gives 0.
            float cover = std::clamp(0.5f - shape(px, py), 0.0f, 1.0f) * opacity;
            if (cover > 0) at(x, y) = mix(at(x, y), paint(px, py), cover);
        }
}

void Canvas::glow(Box box, const Distance& shape, Color color, float radius, float opacity) {
    for (int y = std::max(0, box.y0); y < std::min(height_, box.y1); ++y)
        for (int x = std::max(0, box.x0); x < std::min(width_, box.x1); ++x) {
            // Distances inside the shape count as 0, so the interior gets the full opacity. At one
            // radius outside, about 37% of it remains, so the box has to reach several radii out
            // or the halo ends in a visible edge.
            float d = std::max(0.0f, shape(x + 0.5f, y + 0.5f));
            float a = std::exp(-d / radius) * opacity;
            Color& p = at(x, y);
            // Light adds up rather than covering what is behind it.
            p = {std::min(255.0f, p.r + color.r * a), std::min(255.0f, p.g + color.g * a),
                 std::min(255.0f, p.b + color.b * a)};
        }
}

void Canvas::draw_coverage(const Coverage& coverage, int ox, int oy, const Paint& paint,
                           float opacity) {
    for (int y = 0; y < coverage.height; ++y)
        for (int x = 0; x < coverage.width; ++x) {
            int tx = ox + x, ty = oy + y;
            // A map may hang over any side of the canvas; the part outside is skipped.
            if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
            float cover = coverage.get(x, y) / 255.0f * opacity;
            if (cover > 0) at(tx, ty) = mix(at(tx, ty), paint(tx + 0.5f, ty + 0.5f), cover);
        }
}

void Canvas::plot(float x, float y, Color color, float opacity) {
    // Floor, not truncation, sends -0.3 to -1, where it is rejected, instead of into column 0.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    if (ix < 0 || iy < 0 || ix >= width_ || iy >= height_) return;
    at(ix, iy) = mix(at(ix, iy), color, opacity);
}

RgbImage Canvas::to_image(bool dither) const {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    RgbImage image(width_, height_);
    auto quantise = [](float v, int levels, float threshold) {
        float step = 256.0f / levels;
        // The threshold decides between neighbouring levels. With 32 levels the step is 8, so 100
        // falls at 12.5: a threshold of 0.28 gives level 12, stored as 100, and 0.78 gives level
        // 13, stored as 108.
        int level = std::clamp(int(std::floor(v / step + threshold)), 0, levels - 1);
        // The middle of the level's range, so truncation to the 16-bit grid finds the level.
        return std::uint8_t(level == levels - 1 ? 255 : int(level * step + step / 2));
    };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Color c = at(x, y);
            Rgb& out = image.at(x, y);
            if (dither) {
                // Thresholds run from 1/32 to 31/32 and repeat every four pixels; the half keeps
                // them off both 0 and 1.
                float t = (bayer[y % 4][x % 4] + 0.5f) / 16.0f;
                out = {quantise(c.r, 32, t), quantise(c.g, 64, t), quantise(c.b, 32, t)};
            } else {
                auto v = [](float f) { return std::uint8_t(std::clamp(std::lround(f), 0L, 255L)); };
                out = {v(c.r), v(c.g), v(c.b)};
            }
        }
    return image;
}

Coverage dilate(const Coverage& in, int radius, int margin) {
    Coverage out(in.width + 2 * margin, in.height + 2 * margin);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    // The added radius makes a rounder disc than the bare square would. For radius
                    // 2 the limit is 6, so the offset (1, 2) counts with 5 and the corner (2, 2)
                    // does not with 8.
                    if (dx * dx + dy * dy > radius * radius + radius) continue;
                    best = std::max<int>(best, in.get(x - margin + dx, y - margin + dy));
                }
            out.at(x, y) = std::uint8_t(best);
        }
    return out;
}

Coverage blur(const Coverage& in, int radius, int margin) {
    int w = in.width + 2 * margin, h = in.height + 2 * margin;
    std::vector<float> a(std::size_t(w) * h), b(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[std::size_t(y) * w + x] = in.get(x - margin, y - margin);
    // Reads a, writes b, then swaps, so the newest result is in a again for the next pass.
    // Neighbours off the map add nothing but the divisor stays the same, so coverage fades towards
    // the borders.
    auto pass = [&](bool horizontal) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int sx = horizontal ? x + k : x, sy = horizontal ? y : y + k;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) sum += a[std::size_t(sy) * w + sx];
                }
                b[std::size_t(y) * w + x] = sum / (2 * radius + 1);
            }
        std::swap(a, b);
    };
    // Every round spreads coverage by another radius, so a margin below three radii cuts off the
    // faint outer part.
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    Coverage out(w, h);
    for (std::size_t i = 0; i < a.size(); ++i) out.values[i] = std::uint8_t(std::min(255.0f, a[i]));
    return out;
}

}  // namespace yolka::datagen
