// maskfill: a rectangle and a triangle filled through one diamond stipple,
// in window pixels from the bottom-left corner.
#include <comparison.h>
#include <harness.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "program_fixture.h"

using namespace harness;

namespace {

const std::string title = listed_program("maskfill").title;

// The stipple fixed to the window: one diamond per 32 by 32 square, rows
// 15 and 16 of each square full, rows 0 and 31 two pixels wide.
bool stipple_passes(int x, int y)
{
    int row = y % 32;
    int half = row < 16 ? row : 31 - row;
    int column = x % 32;
    return column >= 15 - half && column <= 16 + half;
}

// glRectf(48, 80, 210, 305) covers the pixels whose centres lie inside.
bool in_rectangle(int x, int y)
{
    return x >= 48 && x < 210 && y >= 80 && y < 305;
}

// Signed distance of the pixel centre inside the triangle (310, 310),
// (220, 80), (405, 80): positive inside, in pixels from the nearest edge.
double triangle_depth(int x, int y)
{
    const double px = x + 0.5;
    const double py = y + 0.5;
    const double corners[3][2] = {{310, 310}, {220, 80}, {405, 80}};
    double depth = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double* a = corners[i];
        const double* b = corners[(i + 1) % 3];
        double ex = b[0] - a[0];
        double ey = b[1] - a[1];
        // The corners run counter-clockwise, so the inside is on the left.
        double distance = (ex * (py - a[1]) - ey * (px - a[0])) / std::hypot(ex, ey);
        depth = std::min(depth, distance);
    }
    return depth;
}

class Maskfill : public ProgramFixture {
protected:
    Maskfill() : ProgramFixture(title) {}
};

TEST_F(Maskfill, EveryPixelFollowsTheStippleAndTheShapesAtEveryWindowSize)
{
    const Rgb black = rgb(0, 0, 0);
    const Rgb teal = rgb(0.1, 0.8, 0.7);
    const Rgb pale_yellow = rgb(0.9, 0.86, 0.4);
    struct Size {
        int width, height;
    };
    // The initial size; one that clips both shapes at the top and the
    // triangle at the right; one that adds black space.
    const Size sizes[] = {{500, 400}, {300, 250}, {640, 480}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " by " << size.height);
        show_at(size.width, size.height);
        ASSERT_EQ(frame.width(), size.width);
        ASSERT_EQ(frame.height(), size.height);
        Comparison result;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                Rgb pixel = frame.at(x, y);
                Rgb expected = black;
                if (stipple_passes(x, y) && in_rectangle(x, y))
                    expected = teal;
                double depth = triangle_depth(x, y);
                // Pixels whose centre is within half a pixel of an edge may
                // go either way under the rasteriser's tie-breaking rules.
                if (stipple_passes(x, y) && std::abs(depth) < 0.5 && pixel == pale_yellow)
                    expected = pale_yellow;
                else if (stipple_passes(x, y) && depth >= 0.5)
                    expected = pale_yellow;
                ++result.checked;
                result.on_shape += expected != black;
                if (pixel != expected)
                    result.add_wrong(x, y, pixel, [&] { return describe(expected); });
            }
        }
        EXPECT_EQ(result.wrong, 0) << result.first_wrong;
        EXPECT_GT(result.on_shape, 0);
    }
}

}  // namespace
