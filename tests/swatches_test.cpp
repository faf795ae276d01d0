// swatches: twelve spheres comparing material parameters under one white
// directional light.
#include <harness.h>
#include <programs.h>
#include <shading.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "program_fixture.h"

using namespace harness;
using shading::OrthoView;

namespace {

const std::string title = listed_program("swatches").title;

// The initial 600 by 450 window shows (-6, 6) by (-4.5, 4.5).
const OrthoView initial_view = {600, 450, -6, 6, -4.5, 4.5};

const double column_x[] = {-3.75, -1.25, 1.25, 3.75};
const double row_y[] = {3.0, 0.0, -3.0};

// A sphere of the grid: row 0 (the top) to 2, column 0 (the left) to 3.
struct Sphere {
    int row, column;
};

class Swatches : public ProgramFixture {
protected:
    Swatches() : ProgramFixture(title) {}

    // The pixel (dx, dy) scene units from the centre of a sphere, in the
    // initial window, and its colour.
    static Point sphere_point(int row, int column, double dx = 0, double dy = 0)
    {
        return {initial_view.pixel_x(column_x[column] + dx), initial_view.pixel_y(row_y[row] + dy)};
    }
    Rgb sphere_pixel(int row, int column, double dx = 0, double dy = 0) const
    {
        Point at = sphere_point(row, column, dx, dy);
        return frame.at(at.x, at.y);
    }

    // Whether the pixel dy scene units above the centre of sphere more
    // exceeds the one there on sphere less by (r, g, b), whose unrounded
    // difference is exact, to the step each pixel's own rounding allows.
    testing::AssertionResult differ_by(Sphere more, Sphere less, double dy, double r, double g,
                                       double b) const
    {
        const Point a = sphere_point(more.row, more.column, 0, dy);
        const Point c = sphere_point(less.row, less.column, 0, dy);
        const Rgb high = frame.at(a.x, a.y);
        const Rgb low = frame.at(c.x, c.y);
        const double rounding = 1.0;
        if (std::abs(high.r - low.r - r * 255) <= rounding &&
            std::abs(high.g - low.g - g * 255) <= rounding &&
            std::abs(high.b - low.b - b * 255) <= rounding)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "pixel (" << a.x << ", " << a.y << ") is " << describe(high) << " and pixel ("
               << c.x << ", " << c.y << ") is " << describe(low) << ", a difference of "
               << describe({high.r - low.r, high.g - low.g, high.b - low.b}) << ", expected ("
               << r * 255 << ", " << g * 255 << ", " << b * 255 << ") to a step";
    }

    // Pixels of a sphere whose red is lifted past 0.7 by a highlight: without
    // one, red reaches 0.56 at most (diffuse 0.1, ambient 0.16, emission 0.3).
    struct Highlight {
        int pixels = 0;
        double mean_dy = 0;  // scene units above the centre
    };
    Highlight highlight(int row, int column) const
    {
        Highlight found;
        for (double dy = -1; dy <= 1; dy += 0.02)
            for (double dx = -1; dx <= 1; dx += 0.02)
                if (dx * dx + dy * dy < 1 && sphere_pixel(row, column, dx, dy).r > channel(0.7)) {
                    ++found.pixels;
                    found.mean_dy += dy;
                }
        if (found.pixels)
            found.mean_dy /= found.pixels;
        return found;
    }
};

TEST_F(Swatches, BackgroundIsTheClearColour)
{
    EXPECT_TRUE(pixel_is(frame, {2, 2}, rgb(0, 0.1, 0.1)));
    EXPECT_TRUE(pixel_is(frame, {300, 300}, rgb(0, 0.1, 0.1)));  // between the spheres
}

TEST_F(Swatches, DullSphereShowsDiffuseLightAlone)
{
    // Facing the viewer the normal is (0, 0, 1); the light arrives from
    // (0, 3, 2), so N.L = 2 / sqrt(13). The scene's ambient light meets a
    // black ambient reflectance in row 0. Gouraud shading near the sphere's
    // pole moves the value by up to two steps.
    double lambert = 2 / std::sqrt(13.0);
    EXPECT_TRUE(
        pixel_near(frame, sphere_point(0, 0), rgb(0.1 * lambert, 0.5 * lambert, 0.8 * lambert), 2));
    // Turned away from the light it is black.
    EXPECT_TRUE(pixel_is(frame, sphere_point(0, 0, 0, -0.9), rgb(0, 0, 0)));
}

TEST_F(Swatches, RowsDifferByTheAmbientTermAlone)
{
    // The scene's only ambient light is the default 0.2 grey, times the
    // row's ambient reflectance: grey 0.7 in row 1, yellow (0.8, 0.8, 0.2)
    // in row 2. Compared in the dull first column, where nothing clamps.
    for (double dy : {0.0, 0.5, -0.5}) {
        EXPECT_TRUE(differ_by({1, 0}, {0, 0}, dy, 0.14, 0.14, 0.14));
        EXPECT_TRUE(differ_by({2, 0}, {0, 0}, dy, 0.16, 0.16, 0.04));
    }
}

TEST_F(Swatches, WarmEmissionAddsEvenlyAlsoOnTheUnlitSide)
{
    for (double dy : {0.0, 0.5, -0.9})
        EXPECT_TRUE(differ_by({0, 3}, {0, 0}, dy, 0.3, 0.2, 0.2));
    EXPECT_TRUE(pixel_is(frame, sphere_point(0, 3, 0, -0.9), rgb(0.3, 0.2, 0.2)));
}

TEST_F(Swatches, HighlightIsBroadInColumnTwoAndSmallInColumnThree)
{
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        Highlight dull = highlight(row, 0);
        Highlight broad = highlight(row, 1);
        Highlight sharp = highlight(row, 2);
        Highlight glowing = highlight(row, 3);
        EXPECT_EQ(dull.pixels, 0);
        EXPECT_EQ(glowing.pixels, 0);
        EXPECT_GT(sharp.pixels, 0);
        EXPECT_GT(broad.pixels, 4 * sharp.pixels);
        // Both lie toward the light, above the centre (the half-way
        // vector is tilted about 28 degrees up from the viewer).
        EXPECT_GT(broad.mean_dy, 0.2);
        EXPECT_GT(sharp.mean_dy, 0.2);
    }
}

TEST_F(Swatches, ProjectionKeepsTheGridUndistortedAtEveryWindowShape)
{
    const OrthoView views[] = {
        initial_view,
        {1000, 400, -7.5, 7.5, -3, 3},  // wider than 2 to 1
        {800, 400, -6, 6, -3, 3},       // exactly 2 to 1: both rules agree
        {300, 600, -6, 6, -12, 12},     // tall
    };
    const Rgb background = rgb(0, 0.1, 0.1);
    for (const OrthoView& view : views) {
        SCOPED_TRACE(testing::Message() << view.width << " by " << view.height);
        show_at(view.width, view.height);
        // Across the middle row the grid runs from x = -4.75 to 4.75.
        int y = view.pixel_y(0);
        int first = 0;
        while (first < view.width && frame.at(first, y) == background)
            ++first;
        int last = view.width - 1;
        while (last >= 0 && frame.at(last, y) == background)
            --last;
        EXPECT_NEAR(first, view.pixel_x(-4.75), 1);
        EXPECT_NEAR(last, view.pixel_x(4.75), 1);
        // Up the left column the middle sphere runs from y = -1 to 1.
        int x = view.pixel_x(-3.75);
        int bottom = y;
        while (bottom > 0 && frame.at(x, bottom - 1) != background)
            --bottom;
        int top = y;
        while (top < view.height - 1 && frame.at(x, top + 1) != background)
            ++top;
        EXPECT_NEAR(bottom, view.pixel_y(-1), 1);
        EXPECT_NEAR(top, view.pixel_y(1), 1);
    }
}

TEST_F(Swatches, ResizingAndMinimisingLeaveThePictureUnchanged)
{
    if (std::string why = server.cannot_test(Needs::minimising | Needs::minimised_frame);
        !why.empty())
        GTEST_SKIP() << why;
    Image first = frame;
    program->resize(800, 400);
    Image wide = program->changed_frame(first);
    program->set_iconic(true);
    Image minimised = program->changed_frame(wide);  // cleared at 0 by 0
    program->set_iconic(false);
    wide = program->changed_frame(minimised);
    program->resize(600, 450);
    EXPECT_TRUE(same_picture(program->changed_frame(wide), first));
}

}  // namespace
