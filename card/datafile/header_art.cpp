/*
 * Paints the greeting's header as one wide night scene and cuts it into three pictures that join
 * without a seam. Shapes are given to the canvas as distance functions, negative inside, together
 * with a box to work in and a colour function. Painting runs from back to front, so the order of
 * calls decides what covers what. The part common to all cards is kept in a static canvas; each
 * call copies it and adds the texts, the emblems and the falling snow. Fixed random seeds keep the
 * result the same from run to run.
 */
#include "header_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "canvas.h"
#include "truetype.h"

namespace yolka::datagen {

namespace {

constexpr int scene_width = header_left_width + header_middle_width + header_right_width;
constexpr float tree_x = header_left_width + header_middle_width / 2.0f;  // 320

// The same scene on every build: a tiny generator of our own rather than a library
// distribution whose results may differ between standard libraries.
class Random {
  public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    float next() {  // [0, 1)
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The same seed
        // gives the same picture only while the calls keep their number and order: one extra draw
        // in a loop changes everything after it.
        state_ = state_ * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the quotient cannot round up to 1.
        return (state_ >> 8) / float(1u << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }

  private:
    std::uint32_t state_;
};

// Stops must be non-empty and in ascending order; t outside them takes the nearest end colour.
// With stops at 0, 0.45 and 0.78, t = 0.6 lies between the last two and gives u = 0.15 / 0.33,
// about 0.45. Equal neighbouring stops do no harm, as t would already have matched the first of
// them.
Color gradient(const std::vector<std::pair<float, Color>>& stops, float t) {
    if (t <= stops.front().first) return stops.front().second;
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].first) {
            float u = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
            return mix(stops[i - 1].second, stops[i].second, u);
        }
    return stops.back().second;
}

Box around(float x, float y, float r) {
    // The box is a little larger than the circle, so that its soft edge is not cut: x = 10 and r =
    // 5 give 4 to 17. Anything drawn beyond r, such as a halo, needs a larger r from the caller.
    return {int(x - r) - 1, int(y - r) - 1, int(x + r) + 2, int(y + r) + 2};
}

void paint_sky(Canvas& c) {
    c.fill([](float, float y) {
        return gradient({{0.0f, rgb(4, 7, 26)},
                         {0.45f, rgb(14, 24, 66)},
                         {0.78f, rgb(38, 50, 112)},
                         {1.0f, rgb(62, 70, 138)}},
                        y / header_height);
    });
    // A faint aurora ribbon across the sky.
    auto ribbon = [](float x, float y) {
        float centre = 30 + 9 * std::sin(x / 61.0f) + 4 * std::sin(x / 23.0f + 1.3f);
        return std::fabs(y - centre) - 1.0f;
    };
    c.glow({0, 0, scene_width, 80}, ribbon, rgb(24, 120, 96), 6.0f, 0.30f);
}

void paint_stars(Canvas& c) {
    Random rnd(2027);
    for (int i = 0; i < 150; ++i) {
        float x = rnd.range(0, scene_width), y = rnd.range(0, 108);
        float bright = rnd.range(0.25f, 1.0f);
        // Every star takes four numbers, whatever its colour or brightness. About a fifth come out
        // warm, a quarter bluish and the rest white.
        float tint = rnd.next();
        Color col = tint < 0.2f    ? rgb(255, 236, 200)
                    : tint < 0.45f ? rgb(200, 220, 255)
                                   : rgb(255, 255, 255);
        c.plot(x, y, col, bright);
        // Brightness runs from 0.25 to 1, so about one star in five gets this halo.
        if (bright > 0.85f)
            c.glow(
                around(x, y, 5),
                [=](float px, float py) { return circle_distance(px, py, x, y, 0.4f); }, col, 1.1f,
                0.35f);
    }
    // A few bright four-pointed sparkles.
    const Point sparkles[] = {{18, 22},   {140, 14}, {178, 58}, {262, 44}, {392, 52}, {470, 20},
                              {506, 104}, {626, 30}, {12, 100}, {455, 80}, {190, 92}};
    for (const Point& s : sparkles) {
        auto shape = star_points(s.x, s.y, 4.5f, 0.9f, 4, 0.0f);
        auto d = [shape](float x, float y) { return polygon_distance(x, y, shape); };
        c.glow(around(s.x, s.y, 12), d, rgb(150, 170, 255), 2.0f, 0.45f);
        c.draw(around(s.x, s.y, 6), d, solid(rgb(255, 255, 255)));
    }
}

float far_hill(float x) {
    // y grows downward, so a smaller result is a higher hill. The two waves keep this ridge
    // between 101 and 117.
    return 109 + 5 * std::sin(x / 47.0f) + 3 * std::sin(x / 19.0f + 2.0f);
}
float near_hill(float x) {
    // Two drifts rising toward the emblems, a hollow under the tree.
    float left = 24 * std::exp(-std::pow((x - 60) / 120.0f, 2.0f));
    float right = 24 * std::exp(-std::pow((x - 590) / 120.0f, 2.0f));
    return 130 - left - right + 2 * std::sin(x / 13.0f);
}

void paint_small_fir(Canvas& c, float x, float base, float h, Color col) {
    std::vector<Point> fir;
    for (int tier = 0; tier < 3; ++tier) {
        // Each tier is 0.38 h high but starts only 0.28 h below the one before, so neighbours
        // overlap by a tenth of h. For h = 10 the tops are 10, 7.2 and 4.4 above the base, and the
        // last edge ends 0.6 above it.
        float top = base - h + tier * h * 0.28f, bottom = base - h * 0.62f + tier * h * 0.28f;
        float half = h * (0.18f + 0.09f * tier);
        auto tri = std::vector<Point>{{x, top}, {x + half, bottom}, {x - half, bottom}};
        c.draw(
            around(x, base - h / 2, h),
            [tri](float px, float py) { return polygon_distance(px, py, tri); }, solid(col));
    }
}

void paint_hills(Canvas& c) {
    // Negative below the ridge line, so the whole ground under it is filled. The far ridge, the
    // firs and the near drifts follow in that order; the drifts hide whatever of the firs reaches
    // below their edge.
    auto far = [](float x, float y) { return far_hill(x) - y; };
    c.draw({0, 90, scene_width, header_height}, far, [](float, float y) {
        return mix(rgb(128, 146, 206), rgb(96, 110, 176), std::clamp((y - 100) / 40, 0.0f, 1.0f));
    });
    Random rnd(7);
    // The step is drawn after the body has taken the fir's height, so the sequence alternates
    // between height and gap.
    for (float x = 6; x < scene_width; x += rnd.range(11, 26)) {
        float h = rnd.range(9, 17);
        paint_small_fir(c, x, far_hill(x) + 4, h, rgb(22, 44, 70));
    }
    auto near = [](float x, float y) { return near_hill(x) - y; };
    c.draw({0, 90, scene_width, header_height}, near, [](float x, float y) {
        float depth = std::clamp((y - near_hill(x)) / 14.0f, 0.0f, 1.0f);
        return mix(rgb(246, 250, 255), rgb(178, 196, 238), depth);
    });
    // Blue shadows in the snow and a few glints.
    Random glints(11);
    for (int i = 0; i < 70; ++i) {
        float x = glints.range(0, scene_width);
        float y = near_hill(x) + glints.range(2, 12);
        c.plot(x, y, rgb(255, 255, 255), 0.9f);
    }
}

// One tier of the big tree: a triangle whose lower edge hangs in scallops.
std::vector<Point> tier_shape(float top, float bottom, float half) {
    std::vector<Point> pts{{tree_x, top}};
    // Wider tiers get more scallops: half widths 24, 37, 51 and 66 give 5, 6, 7 and 8. Six steps
    // to a scallop put a point on each cusp.
    const int scallops = 4 + int(half / 14);
    const int steps = scallops * 6;
    for (int i = 0; i <= steps; ++i) {
        float u = float(i) / steps;
        // The lower edge runs from right to left, so the outline goes round once from the apex and
        // closes without crossing itself.
        float x = tree_x + half - 2 * half * u;
        // The lift is zero at both ends of a scallop and 3.5 pixels in its middle, so the cusps
        // hang lowest.
        float lift = 3.5f * std::sin(float(M_PI) * std::fmod(u * scallops, 1.0f));
        pts.push_back({x, bottom - lift});
    }
    return pts;
}

void paint_tree(Canvas& c) {
    struct Tier {
        float top, bottom, half;
    };
    const Tier tiers[] = {{42, 64, 24}, {52, 83, 37}, {64, 102, 51}, {78, 122, 66}};
    // Trunk first: the lowest tier hides its top.
    c.draw(
        {int(tree_x) - 10, 110, int(tree_x) + 10, 131},
        [](float x, float y) {
            return std::max(std::fabs(x - tree_x) - 6, std::max(112 - y, y - 129));
        },
        [](float x, float) {
            return mix(rgb(120, 74, 40), rgb(60, 34, 18),
                       std::clamp((x - tree_x + 6) / 12, 0.0f, 1.0f));
        });
    // Warm light from the garlands around the whole tree.
    auto silhouette = std::vector<Point>{{tree_x, 40}, {tree_x + 66, 122}, {tree_x - 66, 122}};
    c.glow(
        {int(tree_x) - 90, 20, int(tree_x) + 91, header_height},
        [silhouette](float x, float y) { return polygon_distance(x, y, silhouette); },
        rgb(255, 190, 90), 7.0f, 0.16f);
    Random rnd(31);
    // From the lowest tier up, so that each tier covers the top of the one below. The random
    // sequence is shared, so this order also fixes where the needles fall.
    for (int t = 3; t >= 0; --t) {
        const Tier& tier = tiers[t];
        auto shape = tier_shape(tier.top, tier.bottom, tier.half);
        auto d = [shape](float x, float y) { return polygon_distance(x, y, shape); };
        Box box{int(tree_x - tier.half) - 2, int(tier.top) - 2, int(tree_x + tier.half) + 3,
                int(tier.bottom) + 3};
        c.draw(box, d, [tier](float x, float y) {
            float across = (x - tree_x) / tier.half;  // -1 left .. 1 right
            float down = (y - tier.top) / (tier.bottom - tier.top);
            // Lit from the upper left, darker in the shadow of the tier above.
            float light = std::clamp(0.62f - 0.38f * across + 0.25f * down, 0.0f, 1.0f);
            return gradient(
                {{0.0f, rgb(6, 40, 26)}, {0.55f, rgb(22, 96, 50)}, {1.0f, rgb(64, 150, 74)}},
                light);
        });
        // Needles: short light strokes slanting down and out.
        for (int i = 0; i < int(tier.half * 1.4f); ++i) {
            float down = rnd.range(0.25f, 0.95f);
            float y = tier.top + down * (tier.bottom - tier.top);
            // The tier's half width at this height, less 8 percent, so that a needle starts inside
            // the triangle.
            float span = tier.half * down * 0.92f;
            float x = tree_x + rnd.range(-span, span);
            float dir = x < tree_x ? -1.0f : 1.0f;
            float len = rnd.range(2.5f, 5.0f);
            float x2 = x + dir * len, y2 = y + len * 0.7f;
            auto stroke = [=](float px, float py) {
                // The larger of two distances is the intersection of their shapes: a needle that
                // runs past the tier's edge is clipped there. Subtracting 0.45 gives the bare
                // segment its thickness.
                return std::max(segment_distance(px, py, x, y, x2, y2) - 0.45f, d(px, py));
            };
            c.draw(around(x, y, 7), stroke, solid(rgb(104, 188, 110)), 0.55f);
        }
        // Snow lying along the lower edge of the tier.
        auto snow = [shape, tier, d](float x, float y) {
            float edge = tier.bottom - 4.5f + 1.2f * std::sin(x * 0.9f) + 0.8f * std::sin(x * 2.3f);
            float lift = std::fabs(x - tree_x) / tier.half * 1.5f;
            // Keeps the part of the tier below a wavy line about 4.5 pixels above its bottom. The
            // line rises by up to 1.5 pixels toward the tips.
            return std::max(d(x, y), edge - lift - y);
        };
        c.draw(box, snow, [](float x, float) {
            return mix(rgb(255, 255, 255), rgb(190, 210, 245),
                       std::clamp((x - tree_x + 30) / 80, 0.0f, 1.0f));
        });
    }
}

void paint_gifts(Canvas& c) {
    struct Gift {
        float x, w, h;
        Color box, ribbon;
    };
    const Gift gifts[] = {{-30, 13, 10, rgb(200, 30, 44), rgb(255, 214, 90)},
                          {-16, 9, 7, rgb(40, 110, 210), rgb(250, 250, 255)},
                          {19, 12, 9, rgb(120, 50, 170), rgb(255, 214, 90)},
                          {33, 9, 12, rgb(30, 140, 80), rgb(255, 80, 80)}};
    for (const Gift& g : gifts) {
        // A gift's x is the offset of its centre from the trunk, and all gifts stand on y = 131.
        // The first, 13 wide and 10 high, spans 283.5 to 296.5 across and 121 to 131 down.
        float x0 = tree_x + g.x - g.w / 2, x1 = x0 + g.w, y1 = 131, y0 = y1 - g.h;
        auto box = [=](float x, float y) {
            return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1));
        };
        Box area{int(x0) - 4, int(y0) - 6, int(x1) + 5, int(y1) + 2};
        c.draw(area, box, [=](float x, float y) {
            float shade = std::clamp((x - x0) / g.w * 0.5f + (y - y0) / g.h * 0.3f, 0.0f, 1.0f);
            return mix(mix(g.box, rgb(255, 255, 255), 0.25f), mix(g.box, rgb(0, 0, 0), 0.45f),
                       shade);
        });
        float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        c.draw(
            area,
            [=](float x, float y) {
                // The smaller distance joins the upright and the level ribbon into a cross, and
                // the larger one trims the cross to the box.
                return std::max(std::min(std::fabs(x - mx), std::fabs(y - my)) - 0.9f, box(x, y));
            },
            solid(g.ribbon));
        for (float side : {-1.0f, 1.0f})
            c.draw(
                area,
                [=](float x, float y) {
                    // The two loops of the bow rise 3.3 pixels above the lid, which is why the
                    // area starts 6 above it.
                    return ellipse_distance(x, y, mx + side * 2.4f, y0 - 1.6f, 2.6f, 1.7f);
                },
                solid(g.ribbon));
    }
}

void paint_bauble_ball(Canvas& c, float cx, float cy, float r, Color light, Color base,
                       Color dark) {
    auto body = [=](float x, float y) { return circle_distance(x, y, cx, cy, r); };
    c.draw(around(cx, cy, r), body, [=](float x, float y) {
        float hx = cx - r * 0.38f, hy = cy - r * 0.42f;
        // The light spot sits up and to the left of the centre by about 0.57 r. The farthest point
        // of the rim is therefore about 1.57 r away, so the gradient reaches its dark end just
        // there.
        float t = std::clamp(distance(x - hx, y - hy) / (r * 1.55f), 0.0f, 1.0f);
        Color col = gradient({{0.0f, light}, {0.45f, base}, {1.0f, dark}}, t);
        // A soft reflected light along the lower right rim.
        float rim = std::clamp(1 - std::fabs(distance(x - cx, y - cy) - r * 0.86f) / (r * 0.12f),
                               0.0f, 1.0f);
        // Zero on the upper left half and rising toward the lower right, so the reflected ring
        // shows on the side away from the light.
        float side = std::clamp(((x - cx) + (y - cy)) / (r * 1.2f), 0.0f, 1.0f);
        return mix(col, light, 0.35f * rim * side);
    });
}

void paint_tree_ornaments(Canvas& c) {
    struct Ornament {
        float x, y, r;
        int colour;
    };
    const Ornament ornaments[] = {
        {-8, 58, 3.0f, 0},  {9, 62, 3.0f, 1},    {-17, 76, 3.4f, 2},  {4, 79, 3.4f, 3},
        {22, 77, 3.2f, 0},  {-30, 95, 3.8f, 1},  {-10, 92, 3.6f, 4},  {13, 96, 3.8f, 2},
        {33, 93, 3.6f, 3},  {-44, 113, 4.0f, 3}, {-22, 110, 4.2f, 0}, {2, 113, 4.0f, 1},
        {26, 110, 4.2f, 4}, {46, 114, 4.0f, 2},
    };
    const Color palette[5][3] = {
        {rgb(255, 150, 150), rgb(210, 24, 36), rgb(80, 0, 10)},
        {rgb(255, 246, 190), rgb(230, 170, 30), rgb(110, 60, 0)},
        {rgb(170, 210, 255), rgb(40, 90, 220), rgb(8, 20, 80)},
        {rgb(255, 255, 255), rgb(190, 200, 215), rgb(70, 80, 100)},
        {rgb(240, 180, 255), rgb(150, 50, 190), rgb(50, 0, 70)},
    };
    for (const Ornament& o : ornaments) {
        const Color* p = palette[o.colour];
        // Offsets are stretched by 1.15, here and for the garlands, so the two keep their places
        // relative to each other. An offset of 46 becomes 52.9, still inside the lowest tier at
        // that height.
        float x = tree_x + o.x * 1.15f;
        c.glow(
            around(x, o.y, o.r + 6),
            [=](float px, float py) { return circle_distance(px, py, x, o.y, o.r); },
            mix(p[1], rgb(0, 0, 0), 0.4f), 1.5f, 0.3f);
        paint_bauble_ball(c, x, o.y, o.r, p[0], p[1], p[2]);
        c.plot(x - o.r * 0.35f, o.y - o.r * 0.4f, rgb(255, 255, 255), 0.9f);
    }
}

void paint_garlands(Canvas& c) {
    struct Strand {
        float x0, y0, x1, y1, sag;
    };
    const Strand strands[] = {
        {-14, 55, 15, 60, 3}, {-26, 68, 28, 73, 4}, {-38, 84, 40, 88, 5}, {-51, 101, 52, 104, 5}};
    const Color lights[] = {rgb(255, 220, 90), rgb(255, 80, 80), rgb(110, 200, 255),
                            rgb(140, 255, 140)};
    int n = 0;
    for (const Strand& s : strands) {
        float len = s.x1 - s.x0;
        // Lights are 5.8 pixels apart before the stretch, whatever the strand's length. The first
        // strand is 29 long, so u steps by 0.2 and it gets five lights. The counter is not reset,
        // so the next strand starts with the second colour.
        for (float u = 0.04f; u < 1.0f; u += 5.8f / len, ++n) {
            float x = tree_x + (s.x0 + len * u) * 1.15f;
            float y = s.y0 + (s.y1 - s.y0) * u + s.sag * std::sin(float(M_PI) * u);
            Color col = lights[n % 4];
            c.glow(
                around(x, y, 6),
                [=](float px, float py) { return circle_distance(px, py, x, y, 0.6f); }, col, 1.4f,
                0.55f);
            c.draw(
                around(x, y, 2),
                [=](float px, float py) { return circle_distance(px, py, x, y, 0.9f); },
                solid(mix(col, rgb(255, 255, 255), 0.5f)));
        }
    }
}

void paint_tree_star(Canvas& c) {
    const float x = tree_x, y = 36;
    // The star reaches 10 pixels from y = 36, so its lower part covers the apex of the top tier at
    // 42. It must be painted after the tree.
    auto shape = star_points(x, y, 10.0f, 4.2f, 5, 0.0f);
    auto d = [shape](float px, float py) { return polygon_distance(px, py, shape); };
    c.glow(around(x, y, 24), d, rgb(255, 200, 80), 4.0f, 0.55f);
    c.draw(around(x, y, 12), d, [=](float px, float py) {
        float t = std::clamp((distance(px - x + 2, py - y + 3)) / 11.0f, 0.0f, 1.0f);
        return gradient(
            {{0.0f, rgb(255, 255, 220)}, {0.5f, rgb(255, 214, 70)}, {1.0f, rgb(214, 130, 10)}}, t);
    });
}

// Text with a dark rim and a halo, painted with a vertical gradient.
void paint_text(Canvas& c, const TrueTypeFont& font, const std::u32string& text, float centre_x,
                int top, Color upper, Color lower, Color rim, Color halo, float halo_strength) {
    int baseline;
    Coverage ink = font.line(text, baseline);
    // The ink's width is known only after the line is laid out, so centring comes here. A width of
    // 101 around 320 gives 269.5, rounded to 270.
    int x = int(std::lround(centre_x - ink.width / 2.0f));
    const int margin = 6;
    Coverage soft = blur(ink, 3, margin);
    Coverage outline = dilate(ink, 1, margin);
    // The halo, the rim and the ink are laid one over another in this order. The first two are
    // made with a margin on every side and drawn that much up and left, which keeps them aligned
    // with the letters.
    c.draw_coverage(soft, x - margin, top - margin, solid(halo), halo_strength);
    c.draw_coverage(outline, x - margin, top - margin, solid(rim));
    // The gradient spans three quarters of the ascender above the baseline: an ascender of 40
    // starts it 30 pixels up. Higher parts keep the upper colour and descenders the lower one.
    const float y0 = top + baseline - font.ascender() * 0.75f, y1 = float(top + baseline);
    c.draw_coverage(ink, x, top, [=](float, float y) {
        return mix(upper, lower, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f));
    });
}

void paint_emblem(Canvas& c, const TrueTypeFont& monogram, float cx, char32_t initial, Color light,
                  Color base, Color dark, Color band) {
    // The ball's centre comes to y = 72, so it spans 35 to 109. The cap runs from 27 to 36, and
    // the ball, painted later, overlaps its lower edge.
    const float r = 37, cap_top = 27, cy = cap_top + 8 + r;
    // The thread it hangs from, and a fir sprig with berries where it meets the top edge.
    c.draw(
        {int(cx) - 2, 0, int(cx) + 3, int(cap_top)},
        [=](float x, float y) { return std::max(std::fabs(x - cx) - 0.5f, y - cap_top); },
        solid(rgb(230, 210, 150)), 0.9f);
    // Seeded by position, so emblems at different places get different sprigs, each the same every
    // time.
    Random rnd{std::uint32_t(cx)};
    for (int side = -1; side <= 1; side += 2) {
        float ex = cx + side * 34, ey = 6;
        c.draw(
            around(cx + side * 17, 9, 20),
            [=](float x, float y) { return segment_distance(x, y, cx, 11, ex, ey) - 0.8f; },
            solid(rgb(70, 50, 30)));
        for (int i = 0; i < 44; ++i) {
            float u = rnd.range(0.05f, 1.0f);
            float sx = cx + (ex - cx) * u, sy = 11 + (ey - 11) * u;
            float up = (i % 2) ? -1.0f : 1.0f;
            // Needles shorten toward the tip of the twig: the factor falls from about 1.08 near
            // the middle to 0.6 at the end.
            float len = rnd.range(5.0f, 7.5f) * (1.1f - u * 0.5f);
            float tx = sx + side * len * 0.45f, ty = sy + up * len * 0.8f;
            c.draw(
                around(sx, sy, 9),
                [=](float x, float y) { return segment_distance(x, y, sx, sy, tx, ty) - 0.6f; },
                solid(i % 3 ? rgb(30, 110, 56) : rgb(70, 160, 80)));
        }
    }
    for (const Point& b : {Point{cx - 3, 9}, Point{cx + 3, 8}, Point{cx, 13}}) {
        paint_bauble_ball(c, b.x, b.y, 2.6f, rgb(255, 150, 140), rgb(200, 20, 30), rgb(90, 0, 10));
    }
    // Cap and ring.
    c.draw(
        around(cx, cap_top - 2, 6),
        [=](float x, float y) {
            return std::fabs(circle_distance(x, y, cx, cap_top - 2, 2.6f)) - 0.7f;
        },
        solid(rgb(240, 200, 90)));
    c.draw(
        {int(cx) - 11, int(cap_top) - 1, int(cx) + 12, int(cap_top) + 11},
        [=](float x, float y) {
            return std::max(std::fabs(x - cx) - 8.5f, std::max(cap_top - y, y - cap_top - 9));
        },
        [=](float x, float) {
            float ridge = 0.5f + 0.5f * std::cos((x - cx) * 1.6f);
            float side = std::clamp((x - cx + 8.5f) / 17, 0.0f, 1.0f);
            Color col = gradient(
                {{0.0f, rgb(255, 236, 150)}, {0.5f, rgb(220, 160, 40)}, {1.0f, rgb(120, 70, 10)}},
                side);
            return mix(col, rgb(90, 50, 0), 0.35f * ridge);
        });
    // The glass ball itself, with a halo so it stands out of the night.
    auto body = [=](float x, float y) { return circle_distance(x, y, cx, cy, r); };
    c.glow(around(cx, cy, r + 16), body, mix(base, rgb(0, 0, 0), 0.3f), 5.0f, 0.45f);
    paint_bauble_ball(c, cx, cy, r, light, base, dark);
    // Two gold bands around it, seen in perspective.
    for (float lat : {-21.0f, 21.0f}) {
        // Half the width of the ball at the band's height: sqrt(37 * 37 - 21 * 21), about 30.5.
        float rr = std::sqrt(r * r - lat * lat);
        auto line = [=](float x, float y) {
            // Box pixels beyond the band's ends would make the root's argument negative, so u is
            // clamped first. The band sags 5 pixels in the middle, and the body term ends it 1.5
            // pixels inside the ball's edge.
            float u = std::clamp((x - cx) / rr, -1.0f, 1.0f);
            float curve = cy + lat + 5 * std::sqrt(1 - u * u);
            return std::max(std::fabs(y - curve) - 1.1f, body(x, y) + 1.5f);
        };
        c.draw(around(cx, cy, r), line, [=](float x, float) {
            float side = std::clamp((x - cx + rr) / (2 * rr), 0.0f, 1.0f);
            return gradient({{0.0f, rgb(255, 240, 170)}, {0.5f, band}, {1.0f, rgb(110, 70, 10)}},
                            side);
        });
    }
    // The maker's initial.
    paint_text(c, monogram, std::u32string(1, initial), cx, int(cy - 24), rgb(255, 246, 200),
               rgb(226, 156, 30), rgb(60, 20, 0), rgb(255, 210, 120), 0.35f);
    // The glint on the glass.
    c.draw(
        around(cx - r * 0.42f, cy - r * 0.5f, 12),
        [=](float x, float y) {
            // The factor leaves the outline in place, since zero stays zero, but lets the distance
            // grow more slowly across it, for a softer edge than the small glint below has.
            return ellipse_distance(x, y, cx - r * 0.42f, cy - r * 0.5f, 8, 5) * 0.35f;
        },
        solid(rgb(255, 255, 255)), 0.55f);
    c.draw(
        around(cx - r * 0.55f, cy - r * 0.2f, 4),
        [=](float x, float y) {
            return circle_distance(x, y, cx - r * 0.55f, cy - r * 0.2f, 1.6f);
        },
        solid(rgb(255, 255, 255)), 0.8f);
}

void paint_falling_snow(Canvas& c) {
    Random rnd(1903);
    for (int i = 0; i < 90; ++i) {
        float x = rnd.range(0, scene_width), y = rnd.range(0, header_height);
        float r = rnd.range(0.5f, 1.5f), a = rnd.range(0.45f, 0.9f);
        // This snow falls in front of texts and emblems, so it is painted on each card's own
        // canvas and not in the shared scene. The seed is fixed, so the flakes lie the same on
        // every card.
        c.draw(
            around(x, y, r + 1),
            [=](float px, float py) { return circle_distance(px, py, x, y, r); },
            solid(rgb(255, 255, 255)), a);
    }
}

// The night under the texts and emblems is every card's: painted once, since the maker page
// paints the header again at each keystroke and the scene is most of the work.
const Canvas& night_scene() {
    // The static is initialised on the first call only, and the language makes that safe between
    // threads. Later calls return the same canvas, which callers must copy before painting.
    // Garlands come before ornaments, so baubles hang in front of the lights.
    static const Canvas scene = [] {
        Canvas c(scene_width, header_height);
        paint_sky(c);
        paint_stars(c);
        paint_hills(c);
        paint_tree(c);
        paint_gifts(c);
        paint_garlands(c);
        paint_tree_ornaments(c);
        paint_tree_star(c);
        return c;
    }();
    return scene;
}

RgbImage cut(const RgbImage& scene, int x0, int width) {
    // The caller must keep x0 + width within the scene; nothing is clamped here.
    RgbImage part(width, scene.height);
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < width; ++x) part.at(x, y) = scene.at(x0 + x, y);
    return part;
}

}  // namespace

std::optional<HeaderPictures> paint_header_pictures(const HeaderFonts& fonts,
                                                    const HeaderText& text) {
    auto lettering = TrueTypeFont::open(fonts.serif_bold, lettering_size);
    auto monogram = TrueTypeFont::open(fonts.serif_bold, initial_size);
    auto year = TrueTypeFont::open(fonts.sans_bold, 40);
    // Checked before any painting, so a failure costs no work. Exactly four characters are
    // required because the year is split by position below.
    if (!lettering || !monogram || !year || text.year.size() != 4) return std::nullopt;

    // A copy, so this card's texts never get into the shared scene.
    Canvas c = night_scene();
    paint_text(c, *lettering, text.lettering, tree_x, 3, rgb(255, 250, 210), rgb(240, 168, 40),
               rgb(70, 16, 8), rgb(255, 170, 60), 0.55f);
    const Color ice_top = rgb(255, 255, 255), ice_bottom = rgb(140, 196, 255);
    // The year stands in halves on both sides of the tree: 2027 becomes 20 on the left and 27 on
    // the right, each centred 106 pixels from the trunk.
    const std::u32string century(text.year.begin(), text.year.begin() + 2);
    const std::u32string decade(text.year.begin() + 2, text.year.end());
    paint_text(c, *year, century, tree_x - 106, 62, ice_top, ice_bottom, rgb(14, 30, 80),
               rgb(120, 170, 255), 0.6f);
    paint_text(c, *year, decade, tree_x + 106, 62, ice_top, ice_bottom, rgb(14, 30, 80),
               rgb(120, 170, 255), 0.6f);
    // Each emblem is centred in its own side picture, the right one measured back from the scene's
    // end.
    paint_emblem(c, *monogram, header_left_width / 2.0f, text.left_initial, rgb(255, 140, 140),
                 rgb(196, 22, 40), rgb(60, 0, 12), rgb(236, 178, 50));
    paint_emblem(c, *monogram, scene_width - header_right_width / 2.0f, text.right_initial,
                 rgb(150, 200, 255), rgb(30, 76, 196), rgb(4, 12, 60), rgb(236, 178, 50));
    paint_falling_snow(c);

    RgbImage scene = c.to_image(true);
    // The three cuts start where the one before ends, and their widths add up to the scene's, so
    // no column is lost or repeated.
    return HeaderPictures{cut(scene, 0, header_left_width),
                          cut(scene, header_left_width, header_middle_width),
                          cut(scene, header_left_width + header_middle_width, header_right_width)};
}

}  // namespace yolka::datagen
