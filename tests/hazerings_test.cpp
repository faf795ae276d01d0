// hazerings: three lit tori at depths 2, 7 and 10 in an orthographic view
// (near plane 0, far plane 10), seen through linear fog of colour 0.6 grey
// from 3 to 15 units, against a 0.3 grey background.
#include <harness.h>
#include <programs.h>
#include <shading.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "program_fixture.h"

using namespace harness;
using namespace harness::shading;

namespace {

const std::string title = listed_program("hazerings").title;

// GL's lighting equation for the material (ambient (0.7, 0.6, 0.4),
// diffuse (0.7, 0, 0.99), specular (1, 0, 1), shininess 15) under the
// default global ambient 0.2 and the white positional light at (5, 5, 5),
// seen by the default infinite viewer along +z. Green has no diffuse or
// specular part: it is the ambient 0.12 everywhere.
Colour lit(Vec point, Vec normal)
{
    Colour c = {0.7 * 0.2, 0.6 * 0.2, 0.4 * 0.2};
    Vec to_light = unit(Vec{5, 5, 5} - point);
    double facing = dot(normal, to_light);
    if (facing > 0) {
        double highlight =
            std::pow(std::max(0.0, dot(normal, unit(to_light + Vec{0, 0, 1}))), 15.0);
        c.r += 0.7 * facing + highlight;
        c.b += 0.99 * facing + highlight;
    }
    return {std::min(1.0, c.r), c.g, std::min(1.0, c.b)};
}

const Vec centres[3] = {{-3.0, -1.5, -2.0}, {-0.5, -0.5, -7.0}, {2.0, 0.8, -10.0}};

// The toolkit's torus (tube 0.6, ring 1.5) at each centre.
std::array<std::vector<Quad>, 3> lit_tori()
{
    std::array<std::vector<Quad>, 3> tori;
    for (size_t i = 0; i < tori.size(); ++i)
        tori[i] = solid_torus(0.6, 1.5, centres[i], lit);
    return tori;
}

// Linear fog: the share of the lit colour left at distance d in front of
// the eye, then the blend toward the fog grey.
double fog_factor(double d)
{
    return std::clamp((15.0 - d) / (15.0 - 3.0), 0.0, 1.0);
}

double fogged(double lit_value, double d)
{
    return fog_factor(d) * lit_value + (1 - fog_factor(d)) * 0.6;
}

// What the pixels of one torus showed in green.
struct GreenSpan {
    int pixels = 0;
    int low = 255;
    int high = 0;
};

// Where a ray meets the scene, and which torus (0 to 2) it meets there.
struct SceneSample : Sample {
    int torus = -1;
};

// Checks the frame against the scene on a grid of pixels, away from the
// tori's outlines: background pixels are the clear colour; a torus pixel's
// green is the ambient 0.12 fogged by the pixel's depth, exactly (within
// one 8-bit step; linear fog is exact for flat faces); red and blue are
// the lit colour, Gouraud shaded, then fogged: the two ways of splitting
// each quad bound it, with one step more for rounding. Returns the green
// each torus showed.
std::array<GreenSpan, 3> expect_scene(const Image& frame, const OrthoView& view)
{
    static const std::array<std::vector<Quad>, 3> tori = lit_tori();
    std::array<GreenSpan, 3> spans;
    auto sample = [&](int px, int py, int diagonal) {
        // Only tori whose outline (radius 2.1) may cover the pixel.
        Vec origin = {view.scene_x(px), view.scene_y(py), 0};
        SceneSample nearest;
        for (int torus = 0; torus < 3; ++torus) {
            if (std::hypot(origin.x - centres[torus].x, origin.y - centres[torus].y) > 2.2)
                continue;
            Sample s = cast(tori[size_t(torus)], origin, {0, 0, -1}, diagonal);
            if (s.hit && (!nearest.hit || s.distance < nearest.distance))
                nearest = {s, torus};
        }
        nearest.hit = nearest.hit && nearest.distance <= 10;  // the far plane clips the rest
        return nearest;
    };
    const int background = channel(0.3);
    auto check = [&](int x, int y, Rgb seen, Comparison& result) {
        SceneSample one = sample(x, y, 0);
        SceneSample other = sample(x, y, 1);
        bool inside = one.hit && other.hit;
        // By an outline: where a torus ends, or where a near part passes
        // in front of a farther one.
        if (one.hit != other.hit || by_outline(sample, x, y, inside, one.distance, 0.1))
            return;
        if (!inside) {
            result.record(x, y, colour_near(seen, {background, background, background}, 1), false,
                          [] { return "the background"; });
            return;
        }
        double d = one.distance;
        int green = channel(fogged(0.6 * 0.2, d));
        Span red = span_between(fogged(one.colour.r, d), fogged(other.colour.r, d));
        Span blue = span_between(fogged(one.colour.b, d), fogged(other.colour.b, d));
        result.record(x, y,
                      std::abs(seen.g - green) <= 1 && red.holds(seen.r) && blue.holds(seen.b),
                      true, [&] {
                          return "green " + std::to_string(green) + ", red " + describe(red) +
                                 ", blue " + describe(blue) + " (torus " +
                                 std::to_string(one.torus + 1) + ", depth " + rounded(d, 2) + ")";
                      });
        GreenSpan& span = spans[size_t(one.torus)];
        ++span.pixels;
        span.low = std::min(span.low, seen.g);
        span.high = std::max(span.high, seen.g);
    };
    Comparison result =
        compare_pixels(frame, Grid{1, 1, view.width - 2, view.height - 2, 3}, check);
    EXPECT_TRUE(fits(result));
    EXPECT_GT(result.on_shape, 1000);
    return spans;
}

class Hazerings : public ProgramFixture {
protected:
    Hazerings() : ProgramFixture(title) {}
};

// The near torus lies wholly before the fog's start and keeps its lit
// colours; the middle one (depths 6.4 to 7.6) keeps about two thirds of
// them, the far one (9.4 to 10, the rest clipped) well under half. In
// green, the ambient 0.12 blends toward the fog's 0.6.
TEST_F(Hazerings, FogFadesEachTorusByItsDepth)
{
    const OrthoView view = {500, 400, -6.0, 6.0, -4.8, 4.8};
    ASSERT_EQ(frame.width(), 500);
    ASSERT_EQ(frame.height(), 400);
    std::array<GreenSpan, 3> spans = expect_scene(frame, view);

    struct Torus {
        const char* name;
        double nearest, farthest;  // depth range of its visible side
    };
    const Torus tori[] = {{"near", 1.4, 2.6}, {"middle", 6.4, 7.6}, {"far", 9.4, 10.0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(tori[i].name);
        EXPECT_GT(spans[size_t(i)].pixels, 200);
        EXPECT_GE(spans[size_t(i)].low, channel(fogged(0.12, tori[i].nearest)) - 1);
        EXPECT_LE(spans[size_t(i)].high, channel(fogged(0.12, tori[i].farthest)) + 1);
    }
    // Unfogged: the near torus shows the ambient green alone.
    EXPECT_EQ(spans[0].low, spans[0].high);
    EXPECT_NEAR(spans[0].low, channel(0.12), 1);
}

// At exactly 3 to 1 both branches of the projection show x in [-6, 6] and
// y in [-2, 2]; a wider window keeps the height of 4 units and shows more
// to the left and right.
TEST_F(Hazerings, ViewKeepsItsShapeAtAndBeyondThreeToOne)
{
    const OrthoView views[] = {{1200, 400, -6.0, 6.0, -2.0, 2.0},
                               {1500, 400, -7.5, 7.5, -2.0, 2.0}};
    for (const OrthoView& view : views) {
        SCOPED_TRACE(std::to_string(view.width) + " by " + std::to_string(view.height));
        show_at(view.width, view.height);
        expect_scene(frame, view);
    }
}

}  // namespace
