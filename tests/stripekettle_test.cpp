// stripekettle: the toolkit's teapot under one white light, its lit grey
// multiplied by a white-to-magenta ramp through object-linear texture
// coordinate generation, orthographic view.
#include <harness.h>
#include <programs.h>
#include <shading.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "program_fixture.h"

using namespace harness;
using shading::OrthoView;

namespace {

const std::string title = listed_program("stripekettle").title;

const Rgb black = rgb(0, 0, 0);

// The initial window's orthographic box: -3.5 to 3.5 both ways.
const OrthoView initial_view = {500, 500, -3.5, 3.5, -3.5, 3.5};

bool is_teapot(const Rgb& pixel)
{
    return pixel != black;
}

// The teapot's bounding box on screen, in pixels.
struct Bounds {
    int left, right, bottom, top;
};

Bounds teapot_bounds(const Image& frame)
{
    Bounds bounds{frame.width(), -1, frame.height(), -1};
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (is_teapot(frame.at(x, y))) {
                bounds.left = std::min(bounds.left, x);
                bounds.right = std::max(bounds.right, x);
                bounds.bottom = std::min(bounds.bottom, y);
                bounds.top = std::max(bounds.top, y);
            }
    return bounds;
}

// Teapot pixels in row y.
int row_width(const Image& frame, int y)
{
    int count = 0;
    for (int x = 0; x < frame.width(); ++x)
        count += is_teapot(frame.at(x, y));
    return count;
}

// Black pixels the teapot encloses: those not joined to the window's
// border through other black pixels. One flag per pixel, bottom row first.
std::vector<bool> enclosed_background(const Image& frame)
{
    const int width = frame.width();
    const int height = frame.height();
    std::vector<bool> outside(size_t(width) * height, false);
    std::vector<int> pending;
    auto reach = [&](int x, int y) {
        size_t index = size_t(y) * width + x;
        if (!outside[index] && frame.at(x, y) == black) {
            outside[index] = true;
            pending.push_back(int(index));
        }
    };
    for (int x = 0; x < width; ++x) {
        reach(x, 0);
        reach(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        reach(0, y);
        reach(width - 1, y);
    }
    while (!pending.empty()) {
        int index = pending.back();
        pending.pop_back();
        int x = index % width;
        int y = index / width;
        if (x > 0)
            reach(x - 1, y);
        if (x < width - 1)
            reach(x + 1, y);
        if (y > 0)
            reach(x, y - 1);
        if (y < height - 1)
            reach(x, y + 1);
    }
    std::vector<bool> enclosed(outside.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            enclosed[size_t(y) * width + x] =
                !outside[size_t(y) * width + x] && frame.at(x, y) == black;
    return enclosed;
}

// The ramp's value (green over red) along the row at scene height -0.7,
// across the middle of the teapot's body, and where along it the ramp
// returns from magenta to white.
//
// There s = x + y + z of the teapot's own coordinates grows to the right:
// x grows with screen x, and as the body turns away from the viewer on the
// right and toward the viewer on the left, y (away from the viewer, the
// teapot's +y pointing into the screen) adds to it. Near the body's
// outline on the left the turning toward the viewer outweighs x, so the
// middle 70% of the row is kept.
struct Ramp {
    std::vector<double> returns;  // pixel x between the last magenta and first white pixel
    int drops = 0;                // falls of more than 0.1 over two pixels
};

Ramp ramp_across_body(const Image& frame, const OrthoView& view)
{
    Ramp ramp;
    int y = view.pixel_y(-0.7);
    int left = frame.width() / 2;
    while (left > 0 && is_teapot(frame.at(left - 1, y)))
        --left;
    int right = frame.width() / 2;
    while (right < frame.width() - 1 && is_teapot(frame.at(right + 1, y)))
        ++right;
    const int margin = (right - left) * 15 / 100;
    auto value = [&](int x) { return double(frame.at(x, y).g) / std::max(1, frame.at(x, y).r); };
    // Half-way between magenta (129 / 255) and white.
    const double half_way = (1 + 129.0 / 255) / 2;
    for (int x = left + margin + 1; x < right - margin; ++x) {
        double before = value(x - 1);
        double after = value(x + 1);
        if (after - before < -0.1)
            ++ramp.drops;
        if (value(x) < half_way && after >= half_way && after - before > 0.3)
            ramp.returns.push_back(x + 0.5);
    }
    return ramp;
}

class Stripekettle : public ProgramFixture {
protected:
    Stripekettle() : ProgramFixture(title) {}
};

TEST_F(Stripekettle, TeapotStandsUprightWithItsSpoutOnTheRight)
{
    Bounds bounds = teapot_bounds(frame);
    ASSERT_LT(bounds.left, bounds.right);
    // Upright, the lid's narrow knob is the top and the broad base the
    // bottom: a few rows in from each end the knob is the narrower.
    EXPECT_LT(row_width(frame, bounds.top - 5), row_width(frame, bounds.bottom + 5));
    // The knob sits on the vertical axis, which stays in the window's
    // middle column.
    int knob_left = 0;
    while (!is_teapot(frame.at(knob_left, bounds.top - 2)))
        ++knob_left;
    int knob_right = frame.width() - 1;
    while (!is_teapot(frame.at(knob_right, bounds.top - 2)))
        --knob_right;
    EXPECT_NEAR((knob_left + knob_right) / 2.0, frame.width() / 2.0, 2);
    // The handle, on the side away from the spout, is a loop that shows
    // the background through it: it is in the left quarter of the
    // teapot's extent.
    std::vector<bool> enclosed = enclosed_background(frame);
    const int quarter = (bounds.right - bounds.left) / 4;
    int in_loop = 0;
    for (int y = bounds.bottom; y <= bounds.top; ++y)
        for (int x = bounds.left; x < bounds.left + quarter; ++x)
            in_loop += enclosed[size_t(y) * frame.width() + x];
    EXPECT_GT(in_loop, 200);
}

TEST_F(Stripekettle, OnlyTheLitOutsideIsDrawn)
{
    // Light 0 keeps its defaults, white and shining from the viewer along
    // -z; the material keeps ambient 0.2 and diffuse 0.8 and reflects no
    // specular light. Under the default scene ambient of 0.2 a pixel's red
    // (the texture's red is 1 throughout) is therefore
    // 0.04 + 0.8 max(N.L, 0): never below 0.04 and, on the body where the
    // outside faces the viewer, reaching 0.84. Gouraud shading on the
    // 14 by 14 grid peaks at a vertex a few degrees off the facing
    // direction, so the brightest pixel may fall short by up to three
    // steps.
    int darkest = 255;
    int brightest = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (is_teapot(frame.at(x, y))) {
                darkest = std::min(darkest, frame.at(x, y).r);
                brightest = std::max(brightest, frame.at(x, y).r);
            }
    EXPECT_GE(darkest, channel(0.04) - 1);
    EXPECT_LE(brightest, channel(0.84) + 1);
    EXPECT_GE(brightest, channel(0.84) - 3);

    // The inside is culled: through the gap around the lid (in the middle
    // of the teapot, in its upper half) and through the spout's mouth (in
    // the right quarter) the background shows, where an unculled inside
    // would show its dim ambient-lit wall.
    Bounds bounds = teapot_bounds(frame);
    std::vector<bool> enclosed = enclosed_background(frame);
    const int quarter = (bounds.right - bounds.left) / 4;
    const int middle = (bounds.bottom + bounds.top) / 2;
    int around_lid = 0;
    int in_spout = 0;
    for (int y = middle; y <= bounds.top; ++y)
        for (int x = bounds.left; x <= bounds.right; ++x) {
            bool hole = enclosed[size_t(y) * frame.width() + x];
            around_lid += hole && x > bounds.left + quarter && x < bounds.right - quarter;
            in_spout += hole && x >= bounds.right - quarter;
        }
    EXPECT_GT(around_lid, 20);
    EXPECT_GT(in_spout, 10);
}

TEST_F(Stripekettle, StripesAreTheMagentaRampOverLitGrey)
{
    // The lit colour is grey and the texel (1, g, 1) with g from 1 down to
    // 129 / 255: red and blue are equal, green is never greater.
    double least_green = 2;
    double most_green = 0;
    Comparison result =
        compare_pixels(frame, whole(frame), [&](int x, int y, Rgb pixel, Comparison& c) {
            if (!is_teapot(pixel))
                return;
            c.record(x, y, pixel.r == pixel.b && pixel.g <= pixel.r, true,
                     [] { return "red equal to blue, green no greater"; });
            // The ramp's value is green over red, to one step of red; on
            // well-lit pixels that is within 0.01.
            if (pixel.r >= 100) {
                least_green = std::min(least_green, double(pixel.g) / pixel.r);
                most_green = std::max(most_green, double(pixel.g) / pixel.r);
            }
        });
    EXPECT_TRUE(fits(result));
    // Both ends of the ramp are shown: linear filtering reaches texel 0
    // (white) and texel 63 (129 / 255) at their centres, and a band spans
    // enough pixels that some pixel comes within a step of each.
    EXPECT_NEAR(least_green, 129.0 / 255, 0.02);
    EXPECT_GT(most_green, 0.98);

    // Over each band of the body the ramp runs from white down to magenta
    // and returns to white within a pixel or two, never dropping sharply.
    Ramp ramp = ramp_across_body(frame, initial_view);
    EXPECT_GE(ramp.returns.size(), 2u);
    EXPECT_EQ(ramp.drops, 0);
}

TEST_F(Stripekettle, ProjectionKeepsTheTeapotsSizeAndPlaceAtEveryWindowShape)
{
    // The teapot's extent in scene units, as the 500 by 500 window shows
    // it, stays the same when the window is wide (the x range widens) and
    // when it is tall (the y range does), and so does the stripes' width.
    Bounds first = teapot_bounds(frame);
    struct Extent {
        double left, right, bottom, top;
    };
    auto extent = [](const OrthoView& view, const Bounds& bounds) {
        return Extent{view.scene_x(bounds.left), view.scene_x(bounds.right),
                      view.scene_y(bounds.bottom), view.scene_y(bounds.top)};
    };
    Extent expected = extent(initial_view, first);
    // The shorter side spans -3.5 to 3.5, the longer one widens with it.
    const OrthoView views[] = {
        {600, 400, -5.25, 5.25, -3.5, 3.5},
        {400, 600, -3.5, 3.5, -5.25, 5.25},
        initial_view,
    };
    for (const OrthoView& view : views) {
        SCOPED_TRACE(testing::Message() << view.width << " by " << view.height);
        show_at(view.width, view.height);
        Extent seen = extent(view, teapot_bounds(frame));
        // Each edge is found to a pixel in each window: 1 / 71 of a unit
        // at 500 pixels for 7 units, 1 / 57 at 400.
        const double tolerance = 7.0 / 500 + 7.0 / 400;
        EXPECT_NEAR(seen.left, expected.left, tolerance);
        EXPECT_NEAR(seen.right, expected.right, tolerance);
        EXPECT_NEAR(seen.bottom, expected.bottom, tolerance);
        EXPECT_NEAR(seen.top, expected.top, tolerance);

        // The band across the teapot's axis fixes the scale: there the
        // body's surface is parallel to the screen's x, so one unit of s
        // takes one unit of the teapot's x, 0.75 scene units at the
        // teapot's scale. The band lies about evenly around the axis, and
        // the body's curving changes that by under 0.03 units; the two
        // returns are placed to half a pixel.
        Ramp ramp = ramp_across_body(frame, view);
        double middle = view.width / 2.0;
        auto after = std::upper_bound(ramp.returns.begin(), ramp.returns.end(), middle);
        ASSERT_TRUE(after != ramp.returns.begin() && after != ramp.returns.end());
        double units_per_pixel = (view.right - view.left) / view.width;
        double band = (*after - *(after - 1)) * units_per_pixel;
        EXPECT_NEAR(band, 0.75, 0.03 + units_per_pixel);
    }
}

}  // namespace
