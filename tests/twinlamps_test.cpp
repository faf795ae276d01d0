// twinlamps: a grey, shiny sphere of radius 2 under a blue directional
// light from (1, 1, 1) and a red spotlight at (-3, -3, 3) aimed at its
// centre, whose place a small unlit red wire cube marks; an orthographic
// view of the square [-5.5, 5.5] widened to the window's shape.
#include <harness.h>
#include <programs.h>
#include <shading.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "program_fixture.h"

using namespace harness;
using namespace harness::shading;

namespace {

const std::string title = listed_program("twinlamps").title;

// GL's lighting equation for the sphere's material (ambient 0.2, diffuse
// 0.8, white specular, shininess 50) at an eye-space point with a unit
// normal, seen by the default infinite viewer along +z.
Colour lit(Vec point, Vec normal)
{
    const Vec viewer = {0, 0, 1};
    auto specular = [&](Vec to_light) {
        return std::pow(std::max(0.0, dot(normal, unit(to_light + viewer))), 50.0);
    };
    // Global ambient 0.2 in every channel.
    Colour c = {0.2 * 0.2, 0.2 * 0.2, 0.2 * 0.2};

    // Light 0: blue diffuse, default white specular, no ambient.
    Vec to_blue = unit({1, 1, 1});
    double blue_facing = dot(normal, to_blue);
    if (blue_facing > 0) {
        double highlight = specular(to_blue);
        c.r += highlight;
        c.g += highlight;
        c.b += 0.8 * blue_facing + highlight;
    }

    // Light 1: a spot of 30 degrees with exponent 0 and no attenuation; it
    // contributes (its ambient included) only inside its cone.
    const Vec spot = {-3, -3, 3};
    Vec to_spot = unit(spot - point);
    if (dot(-1.0 * to_spot, unit({1, 1, -1})) >= std::cos(30 * pi / 180)) {
        c.r += 0.2 * 0.2;
        c.g += 0.2 * 0.2;
        c.b += 0.2 * 0.2;
        double red_facing = dot(normal, to_spot);
        if (red_facing > 0) {
            double highlight = specular(to_spot);
            c.r += 0.8 * red_facing + highlight;
            c.g += 0.6 * highlight;
            c.b += 0.6 * highlight;
        }
    }
    return {std::min(1.0, c.r), std::min(1.0, c.g), std::min(1.0, c.b)};
}

// The window's sizes with the box they must show: a square window takes
// the base square, a landscape one widens x, a portrait one widens y.
const OrthoView square_view = {500, 500, -5.5, 5.5, -5.5, 5.5};
const OrthoView resized_views[] = {
    {1000, 500, -11.0, 11.0, -5.5, 5.5},
    {500, 1000, -5.5, 5.5, -11.0, 11.0},
};

// The wire cube of edge 0.1 around (-3, -3, 3), seen face-on, is a square
// outline whose lines fall in the pixel columns and rows holding its edges
// (within one pixel, for the line rasterisation rule). Every pixel near it
// is either background or exactly red: unlit.
void expect_marker(const Image& frame, const OrthoView& view)
{
    const double edges_x[2] = {view.window_x(-3.05), view.window_x(-2.95)};
    const double edges_y[2] = {view.window_y(-3.05), view.window_y(-2.95)};
    int first_x = int(edges_x[0]) - 6;
    int first_y = int(edges_y[0]) - 6;
    const Grid around = {first_x, first_y, first_x + 15, first_y + 15};
    int low_x = 1 << 30, high_x = -1, low_y = 1 << 30, high_y = -1;
    Comparison marker = compare_pixels(frame, around, [&](int x, int y, Rgb seen, Comparison& c) {
        if (seen == Rgb{0, 0, 0})
            return;
        c.record(x, y, seen == Rgb{255, 0, 0}, true, [] { return "the marker's unlit red"; });
        low_x = std::min(low_x, x);
        high_x = std::max(high_x, x);
        low_y = std::min(low_y, y);
        high_y = std::max(high_y, y);
    });
    EXPECT_TRUE(fits(marker));
    EXPECT_NEAR(low_x, std::floor(edges_x[0]), 1);
    EXPECT_NEAR(high_x, std::floor(edges_x[1]), 1);
    EXPECT_NEAR(low_y, std::floor(edges_y[0]), 1);
    EXPECT_NEAR(high_y, std::floor(edges_y[1]), 1);
    // An outline, not a filled square.
    int centre_x = int(view.window_x(-3.0));
    int centre_y = int(view.window_y(-3.0));
    EXPECT_TRUE(pixel_is(frame, {centre_x, centre_y}, rgb(0, 0, 0)));
}

// The sphere's pixels, away from its outline, against Gouraud shading of
// the lighting equation at its vertices, and background around it.
// Tolerance: the two ways of splitting each quad bound the interpolated
// colour; one 8-bit step more on either side covers rounding.
void expect_sphere(const Image& frame, const OrthoView& view)
{
    static const std::vector<Quad> sphere = solid_sphere(2.0, {0, 0, 0}, lit);
    auto sample = [&](int px, int py, int diagonal) {
        Vec origin = {view.scene_x(px), view.scene_y(py), 10};
        return cast(sphere, origin, {0, 0, -1}, diagonal);
    };
    Grid around = {int(view.window_x(-2.2)), int(view.window_y(-2.2)), int(view.window_x(2.2)),
                   int(view.window_y(2.2)), 2};
    Comparison result = compare(frame, around, sample, black);
    EXPECT_TRUE(fits(result));
    EXPECT_GT(result.on_shape, 5000);
}

class Twinlamps : public ProgramFixture {
protected:
    Twinlamps() : ProgramFixture(title) {}
};

TEST_F(Twinlamps, MarkerIsPureRedAndUnlit)
{
    ASSERT_EQ(frame.width(), 500);
    ASSERT_EQ(frame.height(), 500);
    expect_marker(frame, square_view);
}

// Where the sphere faces the blue light (upper right) it is blue with a
// white highlight; where it faces the spotlight (lower left) it is red with
// a pinkish one; every point of it lies inside the spot's cone, so the red
// light and its grey ambient reach it up to its outline.
TEST_F(Twinlamps, SphereIsBlueLitUpperRightAndRedLitLowerLeft)
{
    // The highlights' centres, where the normal is the half-way vector
    // between the light and the viewer: white for the blue light, pink
    // for the spotlight (its specular colour is (1, 0.6, 0.6)).
    Vec blue_peak = 2.0 * unit(unit({1, 1, 1}) + Vec{0, 0, 1});
    Rgb white =
        frame.at(int(square_view.window_x(blue_peak.x)), int(square_view.window_y(blue_peak.y)));
    EXPECT_EQ(white.b, 255) << describe(white);
    EXPECT_GT(std::min(white.r, white.g), 180) << describe(white);
    EXPECT_NEAR(white.r, white.g, 1) << describe(white);

    // The spotlight is positional, so its half-way vector changes over the
    // sphere: find the normal that equals it by iterating.
    Vec normal = {0, 0, 1};
    for (int i = 0; i < 50; ++i)
        normal = unit(unit(Vec{-3, -3, 3} - 2.0 * normal) + Vec{0, 0, 1});
    Rgb pink =
        frame.at(int(square_view.window_x(2 * normal.x)), int(square_view.window_y(2 * normal.y)));
    EXPECT_GE(pink.r, 250) << describe(pink);
    for (int other : {pink.g, pink.b}) {
        EXPECT_GT(other, 0.45 * pink.r) << describe(pink);
        EXPECT_LT(other, 0.85 * pink.r) << describe(pink);
    }

    // In a square window the sphere's edges at 45 degrees run through
    // pixel centres.
    if (std::string why = server.cannot_test(Needs::shared_edges_drawn); !why.empty())
        GTEST_SKIP() << why;
    expect_sphere(frame, square_view);
}

TEST_F(Twinlamps, ResizingMovesNeitherLightNorMarker)
{
    for (const OrthoView& view : resized_views) {
        SCOPED_TRACE(std::to_string(view.width) + " by " + std::to_string(view.height));
        show_at(view.width, view.height);
        expect_marker(frame, view);
        expect_sphere(frame, view);
    }
}

}  // namespace
