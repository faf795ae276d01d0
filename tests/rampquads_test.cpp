// rampquads: a generated 64 by 64 texture, nearest texels applied as decals,
// on a square facing the viewer and a square turned 45 degrees, in
// perspective.
#include <comparison.h>
#include <harness.h>
#include <programs.h>
#include <shading.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "program_fixture.h"

using namespace harness;
using shading::PerspectiveView;
using shading::Vec;

namespace {

const std::string title = listed_program("rampquads").title;

// The texel in row i (t) and column j (s).
Rgb texel(int i, int j)
{
    return {(i * j) % 255, (4 * i) % 255, (4 * j) % 255};
}

// The far corners of the turned square, as the single-precision constants
// 2.41421 and -1.41421 hold them.
const double far_x = double(2.41421f);
const double far_z = double(-1.41421f);

// The view is gluPerspective(60, width / height, 1, 30), and the modelview
// matrix moves the squares 3.6 units toward -z, in front of the eye. These
// give the window position of the scene point (x, y, z).
double window_x(const PerspectiveView& view, double x, double z)
{
    return view.window_x({x, 0, z - 3.6});
}
double window_y(const PerspectiveView& view, double y, double z)
{
    return view.window_y({0, y, z - 3.6});
}

// Texture coordinates seen at window position (wx, wy), if a square lies
// there. The ray from the eye at (0, 0, 3.6) runs along (dx, dy, -1).
struct Hit {
    double s, t;
};
std::optional<Hit> hit(const PerspectiveView& view, double wx, double wy)
{
    Vec ray = view.ray(wx, wy);
    double dx = ray.x;
    double dy = ray.y;
    // The facing square lies in z = 0, from x = -2 to 0.
    double x = 3.6 * dx;
    double y = 3.6 * dy;
    if (x >= -2 && x <= 0 && y >= -1 && y <= 1)
        return Hit{(x + 2) / 2, (y + 1) / 2};
    // The turned square lies in the plane through x = 1, z = 0 and
    // x = far_x, z = far_z: z = k (x - 1).
    double k = far_z / (far_x - 1);
    double distance = (3.6 + k) / (1 + k * dx);
    x = distance * dx;
    y = distance * dy;
    if (distance > 0 && x >= 1 && x <= far_x && y >= -1 && y <= 1)
        return Hit{(x - 1) / (far_x - 1), (y + 1) / 2};
    return std::nullopt;
}

// What a pixel must show, or nothing where rounding may go either way: on
// an edge of a square, or near a border between two texels.
std::optional<Rgb> expected_pixel(const PerspectiveView& view, int x, int y)
{
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    // The rasteriser places vertices on a grid of a small fraction of a
    // pixel, so a centre this close to an edge may fall on either side.
    const double edge = 0.05;
    int inside = 0;
    const double offsets[5][2] = {{0, 0}, {-edge, 0}, {edge, 0}, {0, -edge}, {0, edge}};
    for (const auto& offset : offsets)
        inside += hit(view, cx + offset[0], cy + offset[1]).has_value();
    if (inside == 0)
        return rgb(0, 0, 0);
    if (inside < 5)
        return std::nullopt;
    auto at = hit(view, cx, cy);
    // Nearest filtering picks texel floor(64 s); a fifth of a texel from
    // its borders that choice does not depend on rounding.
    double s = at->s * 64;
    double t = at->t * 64;
    double margin = 0.2;
    if (s - std::floor(s) < margin || s - std::floor(s) > 1 - margin ||
        t - std::floor(t) < margin || t - std::floor(t) > 1 - margin)
        return std::nullopt;
    return texel(std::min(int(t), 63), std::min(int(s), 63));
}

// Of the pixels around window position (wx, wy), the one whose centre lies
// deepest inside texel (i, j), at least a tenth of a texel from its borders.
struct Pixel {
    int x, y;
};
std::optional<Pixel> pixel_inside_texel(const PerspectiveView& view, double wx, double wy, int i,
                                        int j)
{
    std::optional<Pixel> best;
    double best_margin = 0.1;
    for (int y = int(wy) - 1; y <= int(wy) + 1; ++y) {
        for (int x = int(wx) - 1; x <= int(wx) + 1; ++x) {
            auto at = hit(view, x + 0.5, y + 0.5);
            if (!at)
                continue;
            double s = at->s * 64 - j;
            double t = at->t * 64 - i;
            double margin = std::min(std::min(s, 1 - s), std::min(t, 1 - t));
            if (margin > best_margin) {
                best_margin = margin;
                best = Pixel{x, y};
            }
        }
    }
    return best;
}

// Pixels with a colour other than black in column x: the first and last
// row of the run through the window's middle row.
int run_height(const Image& frame, int x)
{
    int middle = frame.height() / 2;
    const Rgb black = rgb(0, 0, 0);
    if (frame.at(x, middle) == black)
        return 0;
    int bottom = middle;
    while (bottom > 0 && frame.at(x, bottom - 1) != black)
        --bottom;
    int top = middle;
    while (top < frame.height() - 1 && frame.at(x, top + 1) != black)
        ++top;
    return top - bottom + 1;
}

// Pixel centres in column x that lie inside a square: the square spans
// y = -1 to 1 at the depth the column meets it.
int expected_run_height(const PerspectiveView& view, int x)
{
    int count = 0;
    for (int y = 0; y < view.height; ++y)
        count += hit(view, x + 0.5, y + 0.5).has_value();
    return count;
}

class Rampquads : public ProgramFixture {
protected:
    Rampquads() : ProgramFixture(title) {}
};

TEST_F(Rampquads, EveryPixelShowsItsTexelExactlyOrBlackAtEveryWindowShape)
{
    // The initial square window, a wide one and a tall one that cuts off
    // the left square's outer part: the vertical field of view stays 60
    // degrees and the horizontal one follows the window.
    const PerspectiveView views[] = {{500, 500, 60}, {700, 400, 60}, {400, 600, 60}};
    for (const PerspectiveView& view : views) {
        SCOPED_TRACE(testing::Message() << view.width << " by " << view.height);
        show_at(view.width, view.height);
        int in_squares = 0;
        Comparison result =
            compare_colours(frame, whole(frame), rgb(0, 0, 0), [&](int x, int y, Rgb) {
                in_squares += hit(view, x + 0.5, y + 0.5).has_value();
                return expected_pixel(view, x, y);
            });
        EXPECT_TRUE(fits(result));
        // A fifth of a texel kept clear at each border leaves about a
        // third of the squares' pixels to check exactly (all but the black
        // texel's on the shape).
        EXPECT_GT(result.on_shape, in_squares / 4);
    }
}

TEST_F(Rampquads, TexelsAppearUprightAtTheirPlacesOnBothSquares)
{
    // Row i, column j of the texture and the colour worked out by hand:
    // red (i j) mod 255 wraps, green rises up the square, blue across it.
    struct Case {
        int i, j;
        Rgb colour;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0}},          // lower left: black
        {0, 63, {0, 0, 252}},       // lower right: blue's end
        {63, 0, {0, 252, 0}},       // upper left: green's end
        {63, 63, {144, 252, 252}},  // 3969 mod 255
        {16, 16, {1, 64, 64}},      // 256 mod 255
        {15, 17, {0, 60, 68}},      // 255 mod 255
    };
    // Large enough that even at the turned square's far edge a texel is
    // wider than the distance between pixel centres.
    const PerspectiveView view{900, 900, 60};
    show_at(view.width, view.height);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "texel row " << c.i << ", column " << c.j);
        double s = (c.j + 0.5) / 64;
        double t = (c.i + 0.5) / 64;
        double y = 2 * t - 1;
        // The texel's centre on the facing square, where x = 2 s - 2, and
        // on the turned one, which runs from (1, 0) to (far_x, far_z) in x
        // and z.
        double turned_x = 1 + s * (far_x - 1);
        double turned_z = s * far_z;
        struct Place {
            const char* square;
            double wx, wy;
        };
        const Place places[] = {
            {"facing", window_x(view, 2 * s - 2, 0), window_y(view, y, 0)},
            {"turned", window_x(view, turned_x, turned_z), window_y(view, y, turned_z)},
        };
        for (const Place& place : places) {
            SCOPED_TRACE(place.square);
            // Take the pixel nearby whose centre lies deepest inside the
            // texel.
            std::optional<Pixel> best = pixel_inside_texel(view, place.wx, place.wy, c.i, c.j);
            ASSERT_TRUE(best.has_value());
            EXPECT_TRUE(pixel_is(frame, {best->x, best->y}, c.colour));
        }
    }
}

TEST_F(Rampquads, TurnedSquareIsAsTallAsTheFacingOneAtItsNearEdgeAndShorterAtItsFarEdge)
{
    const PerspectiveView view{500, 500, 60};
    // Columns just inside the facing square's right edge (x = 0), and the
    // turned square's near (x = 1) and far (x = far_x) edges, chosen to
    // miss the black texel in the lower-left corner.
    int facing_edge = int(window_x(view, 0, 0)) - 1;
    int near_edge = int(window_x(view, 1, 0)) + 3;
    int far_edge = int(window_x(view, far_x, far_z)) - 1;
    int facing = run_height(frame, facing_edge);
    int near = run_height(frame, near_edge);
    int far = run_height(frame, far_edge);
    // Counting pixel centres inside an edge is exact up to one pixel at
    // each end.
    EXPECT_NEAR(facing, expected_run_height(view, facing_edge), 1);
    EXPECT_NEAR(near, expected_run_height(view, near_edge), 1);
    EXPECT_NEAR(far, expected_run_height(view, far_edge), 1);
    // Both 2 units tall at distance 3.6 from the eye.
    EXPECT_NEAR(facing, 2 * view.pixels_per_unit(3.6), 2);
    EXPECT_NEAR(near, facing, 2);
    // At depth 3.6 + sqrt(2) the far edge is shorter by that ratio.
    EXPECT_NEAR(far, facing * 3.6 / (3.6 + std::sqrt(2.0)), 2);
    // Between the squares the window is black.
    EXPECT_EQ(run_height(frame, int(window_x(view, 0.5, 0))), 0);
}

TEST_F(Rampquads, NonSquareWindowKeepsTheFacingSquareSquare)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{500, 500}, {800, 400}, {400, 560}};
    const Rgb black = rgb(0, 0, 0);
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " by " << size.height);
        show_at(size.width, size.height);
        const PerspectiveView view{size.width, size.height, 60};
        // Across the square's middle row (texel row 32, which has no black
        // texel) and up its middle column.
        int row = int(window_y(view, 0.02, 0));
        int column = int(window_x(view, -1, 0));
        int left = column;
        while (left > 0 && frame.at(left - 1, row) != black)
            --left;
        int right = column;
        while (right < size.width - 1 && frame.at(right + 1, row) != black)
            ++right;
        int width = right - left + 1;
        int height = run_height(frame, column);
        // 2 units at distance 3.6 under a vertical field of 60 degrees at
        // any width: the same count of pixels across and up, to a pixel
        // at each end.
        EXPECT_NEAR(height, 2 * view.pixels_per_unit(3.6), 2);
        if (window_x(view, -2, 0) >= 0)
            EXPECT_NEAR(width, height, 2);
        else  // the window cuts the square at its left border
            EXPECT_NEAR(width, window_x(view, 0, 0), 1);
    }
}

}  // namespace
