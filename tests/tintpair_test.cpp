// tintpair: a yellow sphere and a red cone coloured only by colour
// tracking of the front diffuse reflectance, under one white directional
// light from (1, 1, 1), in an orthographic view of the square [-1.5, 1.5]
// widened to the window's shape.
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

const std::string title = listed_program("tintpair").title;

// Front diffuse reflectance (r, g, b) from colour tracking, default ambient
// reflectance 0.2 under the default global ambient 0.2, and the light's
// white diffuse colour from the eye-space direction (1, 1, 1). Specular
// reflectance stays black.
Colour lit(Vec normal, Colour diffuse)
{
    double ambient = 0.2 * 0.2;
    double facing = std::max(0.0, dot(normal, unit({1, 1, 1})));
    auto clamp = [](double v) { return std::min(1.0, v); };
    return {clamp(ambient + diffuse.r * facing), clamp(ambient + diffuse.g * facing),
            clamp(ambient + diffuse.b * facing)};
}

// The toolkit's solid sphere, radius 0.5, moved to (-0.7, 0, 0) and
// coloured yellow.
std::vector<Quad> yellow_sphere()
{
    return solid_sphere(0.5, {-0.7, 0, 0}, [](Vec, Vec normal) { return lit(normal, {1, 1, 0}); });
}

// The window's sizes with the box they must show: a square window takes
// the base square, a landscape one widens x, a portrait one widens y.
const OrthoView views[] = {
    {500, 500, -1.5, 1.5, -1.5, 1.5},
    {800, 400, -3.0, 3.0, -1.5, 1.5},
    {400, 800, -1.5, 1.5, -3.0, 3.0},
};

class Tintpair : public ProgramFixture {
protected:
    Tintpair() : ProgramFixture(title) {}
};

// Every pixel of the sphere (left of x = 0) has equal red and green and
// only the ambient term in blue; every pixel of the cone (right of it) has
// only the ambient term in green and blue. A specular highlight would lift
// all three channels, so this also shows there is none.
TEST_F(Tintpair, ColourTrackingAloneColoursBothObjects)
{
    const OrthoView& view = views[0];
    ASSERT_EQ(frame.width(), 500);
    ASSERT_EQ(frame.height(), 500);
    const int ambient = channel(0.2 * 0.2);
    auto is_ambient = [&](int value) { return std::abs(value - ambient) <= 1; };
    int sphere_pixels = 0;
    int cone_pixels = 0;
    int brightest_sphere = 0;
    int brightest_cone = 0;
    Comparison result =
        compare_pixels(frame, whole(frame), [&](int x, int y, Rgb seen, Comparison& c) {
            if (seen == Rgb{0, 0, 0})
                return;
            if (view.scene_x(x) < 0) {
                ++sphere_pixels;
                brightest_sphere = std::max(brightest_sphere, seen.r);
                c.record(x, y, seen.r == seen.g && is_ambient(seen.b), true, [&] {
                    return "on the sphere green equal to red, blue " + std::to_string(ambient) +
                           " to a step";
                });
            } else {
                ++cone_pixels;
                brightest_cone = std::max(brightest_cone, seen.r);
                c.record(x, y, is_ambient(seen.g) && is_ambient(seen.b), true, [&] {
                    return "on the cone green and blue " + std::to_string(ambient) + " to a step";
                });
            }
        });
    EXPECT_TRUE(fits(result));
    // Both objects are there whole and lit well beyond the ambient term.
    // The sphere's outline is a 16-sided polygon, 0.974 of its circle's
    // area; the cone's covers at least its tilted base, an ellipse of
    // half-axes 0.4 and 0.4 cos 65 degrees (its 15 sides: 0.97 of it).
    const double pixels_per_unit = 500 / 3.0;
    const double circle = pi * std::pow(0.5 * pixels_per_unit, 2);
    EXPECT_GT(sphere_pixels, 0.95 * circle);
    EXPECT_LT(sphere_pixels, 1.02 * circle);
    EXPECT_GT(cone_pixels,
              0.95 * pi * 0.4 * 0.4 * std::cos(65 * pi / 180) * std::pow(pixels_per_unit, 2));
    EXPECT_GT(brightest_sphere, 200);
    EXPECT_GT(brightest_cone, 200);
}

// The sphere's pixels, away from its outline, against Gouraud shading of
// the lighting equation at its vertices: this places the sphere, sizes it
// and fixes the light's direction. The cone is checked at points along its
// projected axis (inside) and beside its base and above its apex (outside).
// Tolerance: the two ways of splitting each quad bound the interpolated
// colour; one 8-bit step more on either side covers rounding.
TEST_F(Tintpair, ObjectsKeepTheirPlaceAndShadingInEveryWindowShape)
{
    const std::vector<Quad> sphere = yellow_sphere();
    const int ambient = channel(0.2 * 0.2);
    for (const OrthoView& view : views) {
        SCOPED_TRACE(std::to_string(view.width) + " by " + std::to_string(view.height));
        show_at(view.width, view.height);
        auto sample = [&](int px, int py, int diagonal) {
            Vec origin = {view.scene_x(px), view.scene_y(py), 10};
            return cast(sphere, origin, {0, 0, -1}, diagonal);
        };
        // The sphere (centre (-0.7, 0), radius 0.5) and a margin around it.
        const Grid around = {view.pixel_x(-1.3), view.pixel_y(-0.6), view.pixel_x(-0.1),
                             view.pixel_y(0.6), 2};
        Comparison result =
            compare_pixels(frame, around, [&](int x, int y, Rgb seen, Comparison& c) {
                Sample one = sample(x, y, 0);
                Sample other = sample(x, y, 1);
                bool inside = one.hit && other.hit;
                if (by_outline(sample, x, y, inside, one.distance))
                    return;
                if (!inside) {
                    c.record(x, y, seen == Rgb{0, 0, 0}, false, [] { return "the background"; });
                    return;
                }
                Span red = span_between(one.colour.r, other.colour.r);
                c.record(x, y,
                         red.holds(seen.r) && seen.g == seen.r && std::abs(seen.b - ambient) <= 1,
                         true, [&] {
                             return "red in " + describe(red) + ", green equal to red, blue " +
                                    std::to_string(ambient) + " to a step";
                         });
            });
        EXPECT_TRUE(fits(result));
        EXPECT_GT(result.on_shape, 1000);

        // The cone's base centre is (0.7, 0, 0) and its apex about
        // (0.7, 0.544) on screen; the base's outline spans x 0.3 to 1.1.
        const double axis_y = 0.6 * std::sin(65 * pi / 180);
        // Along its axis the light lifts red, by however much; green and
        // blue are the ambient term alone.
        for (double along : {0.15, 0.4, 0.65, 0.9}) {
            SCOPED_TRACE(testing::Message() << "cone axis at " << along);
            const Point on_axis = {view.pixel_x(0.7), view.pixel_y(along * axis_y)};
            const int red = frame.at(on_axis.x, on_axis.y).r;
            EXPECT_GT(red, ambient) << "the red of pixel (" << on_axis.x << ", " << on_axis.y
                                    << "), against the ambient term's";
            EXPECT_TRUE(pixel_near(frame, on_axis, {red, ambient, ambient}, 1));
        }
        const double outside[][2] = {{0.7, axis_y + 0.05}, {0.25, 0.0}, {1.15, 0.0}, {0.7, -0.2}};
        for (const auto& point : outside)
            EXPECT_TRUE(
                pixel_is(frame, {view.pixel_x(point[0]), view.pixel_y(point[1])}, rgb(0, 0, 0)))
                << "beside the cone at " << point[0] << ", " << point[1];
    }
}

}  // namespace
