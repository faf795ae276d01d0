// patchhill: one bicubic NURBS patch, a hill over a 4 by 4 grid of control
// points, tilted and halved in a 45-degree perspective view 5 units in
// front of the eye, lit by OpenGL's default light 0 with a gold material
// and a yellow highlight.
#include <harness.h>
#include <programs.h>
#include <shading.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "program_fixture.h"

using namespace harness;
using shading::Colour;
using shading::PerspectiveView;
using shading::pi;
using shading::rotated;
using shading::Vec;

namespace {

const std::string title = listed_program("patchhill").title;

// The hill in object coordinates at parameters (s, t) in [0, 1]. The
// clamped knots make the patch one Bezier patch. The control points are
// evenly spaced in x and y, so x and y are linear in s and t; z is -3 plus
// 6 times the weight of the four raised points, whose Bernstein weights
// sum to 3s(1 - s) along each direction.
double height_at(double s, double t)
{
    return -3 + 54 * s * (1 - s) * t * (1 - t);
}
Vec surface_point(double s, double t)
{
    return {-3 + 6 * s, -3 + 6 * t, height_at(s, t)};
}

// The modelview transform: translate (0, 1, -5), rotate 330 degrees about
// x, scale by 0.5.
Vec rotate(Vec v)
{
    return rotated(330, {1, 0, 0}, v);
}
Vec rotate_back(Vec v)
{
    return rotated(-330, {1, 0, 0}, v);
}
Vec to_eye(Vec p)
{
    return rotate(0.5 * p) + Vec{0, 1, -5};
}

// z of the eye-space unit normal at (s, t): the cross product of the two
// parameter derivatives, as GL_AUTO_NORMAL makes it, turned by the
// rotation (the uniform scale changes only its length, which GL_NORMALIZE
// undoes). Light 0 shines along +z in eye space, so this is N.L, and with
// the viewer at infinity also N.H.
double facing(double s, double t)
{
    double dz_dx = 9 * (1 - 2 * s) * t * (1 - t);
    double dz_dy = 9 * s * (1 - s) * (1 - 2 * t);
    double length = std::sqrt(dz_dx * dz_dx + dz_dy * dz_dy + 1);
    return rotate({-dz_dx / length, -dz_dy / length, 1 / length}).z;
}

// The colour OpenGL's lighting gives a point facing the viewer by n: light
// 0 keeps its defaults (white diffuse and specular, no ambient part), the
// scene ambient 0.2 meets the default material ambient 0.2, the diffuse
// reflectance is (0.88, 0.66, 0.22) and the specular (0.92, 0.9, 0) with
// shininess 80.
Colour lit_colour(double n)
{
    n = std::max(n, 0.0);
    double specular = std::pow(n, 80);
    return {std::min(1.0, 0.04 + 0.88 * n + 0.92 * specular),
            std::min(1.0, 0.04 + 0.66 * n + 0.9 * specular), 0.04 + 0.22 * n};
}

// The view is gluPerspective(45, width / height, 3, 8).
struct Point {
    double x, y;
};
// Where a point of the hill lands in the window.
Point window(const PerspectiveView& view, Vec object)
{
    Vec eye = to_eye(object);
    return {view.window_x(eye), view.window_y(eye)};
}

// Whether window position (wx, wy) lies inside the projection of the
// square the hill stands on. Its border is the surface's border: every
// border control point has z = -3 and each border row is straight, so the
// border is four straight lines between the corner points.
bool inside_base(const PerspectiveView& view, double wx, double wy)
{
    const Point corners[4] = {window(view, {-3, -3, -3}), window(view, {3, -3, -3}),
                              window(view, {3, 3, -3}), window(view, {-3, 3, -3})};
    for (int i = 0; i < 4; ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % 4];
        if ((b.x - a.x) * (wy - a.y) - (b.y - a.y) * (wx - a.x) < 0)
            return false;
    }
    return true;
}

// The parameters of the hill's point seen at window position (wx, wy), if
// any: the first point along the eye's ray, inside the square, where the
// ray drops below the height field.
struct Hit {
    double s, t;
};
std::optional<Hit> hit(const PerspectiveView& view, double wx, double wy)
{
    // The ray in object coordinates, by distance along the eye's -z.
    Vec direction = 2.0 * rotate_back(view.ray(wx, wy));
    Vec origin = 2.0 * rotate_back({0, -1, 5});
    // The part of it over the square (x and y within 3) and between the
    // hill's foot z = -3 and its top 0.375; the ray descends.
    double near = (0.375 - origin.z) / direction.z;
    double far = (-3 - origin.z) / direction.z;
    const double starts[2] = {origin.x, origin.y};
    const double slopes[2] = {direction.x, direction.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (slopes[axis] == 0)
            continue;
        double a = (-3 - starts[axis]) / slopes[axis];
        double b = (3 - starts[axis]) / slopes[axis];
        near = std::max(near, std::min(a, b));
        far = std::min(far, std::max(a, b));
    }
    if (near >= far)
        return std::nullopt;
    auto clearance = [&](double distance) {
        Vec p = origin + distance * direction;
        return p.z - height_at((p.x + 3) / 6, (p.y + 3) / 6);
    };
    auto at = [&](double distance) {
        Vec p = origin + distance * direction;
        return Hit{std::clamp((p.x + 3) / 6, 0.0, 1.0), std::clamp((p.y + 3) / 6, 0.0, 1.0)};
    };
    if (clearance(near) <= 0)  // enters through the border
        return at(near);
    // Steps of at most 0.02 along the ray, then halving.
    int steps = int(std::ceil((far - near) / 0.02));
    double above = near;
    for (int i = 1; i <= steps; ++i) {
        double below = near + (far - near) * i / steps;
        if (clearance(below) > 0) {
            above = below;
            continue;
        }
        for (int j = 0; j < 24; ++j) {
            double middle = (above + below) / 2;
            (clearance(middle) > 0 ? above : below) = middle;
        }
        return at(below);
    }
    return std::nullopt;
}

// What a pixel must show: the surface, black, or either where its centre
// may fall on either side of the outline. The rasteriser snaps vertices to
// a sub-pixel grid, so centres within 0.05 pixels of the base's straight
// border may go either way. Beyond the far border the hill's own curved
// silhouette shows, which the tessellation draws as chords at most 25
// pixels long: at its top, where it bends with a radius of about 230
// pixels, such a chord falls a third of a pixel inside the curve. For the
// sharper bends toward the far corners, pixels within one pixel of the
// curve are left unchecked.
enum class Coverage { surface, black, either };
Coverage expected_coverage(const PerspectiveView& view, int x, int y)
{
    const double edge = 0.05;
    const double chord = 1.0;
    double cx = x + 0.5;
    double cy = y + 0.5;
    int in_base = 0;
    const double offsets[5][2] = {{0, 0}, {-edge, 0}, {edge, 0}, {0, -edge}, {0, edge}};
    for (const auto& offset : offsets)
        in_base += inside_base(view, cx + offset[0], cy + offset[1]);
    if (in_base == 5)
        return Coverage::surface;
    int on_hill = 0;
    int beyond_base = 0;
    for (int i = 0; i <= 8; ++i) {
        double wx = i == 8 ? cx : cx + chord * std::cos(i * pi / 4);
        double wy = i == 8 ? cy : cy + chord * std::sin(i * pi / 4);
        bool hits = hit(view, wx, wy).has_value();
        on_hill += hits;
        beyond_base += hits && !inside_base(view, wx, wy);
    }
    if (on_hill == 9)
        return Coverage::surface;
    if (in_base == 0 && beyond_base == 0)
        return Coverage::black;
    return Coverage::either;
}

// Per pixel: what it must show and, where it shows the surface, how far
// the surface there faces the viewer (N.L).
struct Expected {
    PerspectiveView view;
    std::vector<Coverage> coverage;
    std::vector<double> toward_viewer;

    explicit Expected(PerspectiveView v)
        : view(v),
          coverage(size_t(v.width * v.height)),
          toward_viewer(size_t(v.width * v.height), 0)
    {
        for (int y = 0; y < v.height; ++y) {
            for (int x = 0; x < v.width; ++x) {
                size_t i = index(x, y);
                coverage[i] = expected_coverage(v, x, y);
                if (coverage[i] != Coverage::surface)
                    continue;
                std::optional<Hit> at = hit(v, x + 0.5, y + 0.5);
                if (at)
                    toward_viewer[i] = facing(at->s, at->t);
                else  // too close to the border for the ray to meet the hill
                    coverage[i] = Coverage::either;
            }
        }
    }
    size_t index(int x, int y) const { return size_t(y * view.width + x); }
    Grid grid() const { return {0, 0, view.width - 1, view.height - 1}; }
    bool surface(int x, int y) const { return coverage[index(x, y)] == Coverage::surface; }

    // Pixels showing the surface whose every point within 25 pixels (every
    // vertex of any triangle that covers them) faces the viewer too little
    // for the specular term to reach half an 8-bit step.
    std::vector<bool> without_highlight() const
    {
        const double limit = std::pow(0.5 / (0.92 * 255), 1.0 / 80);
        const int reach = 25;
        std::vector<double> across(toward_viewer.size(), 0);
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x)
                for (int k = std::max(0, x - reach); k <= std::min(view.width - 1, x + reach); ++k)
                    across[index(x, y)] = std::max(across[index(x, y)], toward_viewer[index(k, y)]);
        std::vector<bool> result(toward_viewer.size(), false);
        for (int y = 0; y < view.height; ++y) {
            for (int x = 0; x < view.width; ++x) {
                if (!surface(x, y))
                    continue;
                double most = 0;
                for (int k = std::max(0, y - reach); k <= std::min(view.height - 1, y + reach); ++k)
                    most = std::max(most, across[index(x, k)]);
                result[index(x, y)] = most < limit;
            }
        }
        return result;
    }
};

// Every pixel's coverage; returns how many pixels must show the surface.
int expect_outline(const Expected& expected, const Image& frame)
{
    const Rgb black = rgb(0, 0, 0);
    auto check = [&](int x, int y, Rgb pixel, Comparison& result) {
        Coverage coverage = expected.coverage[expected.index(x, y)];
        if (coverage == Coverage::black)
            result.record(x, y, pixel == black, false, [] { return "black"; });
        // Lit or not, the surface is never black: the ambient term alone
        // gives 0.04 in every channel.
        if (coverage == Coverage::surface)
            result.record(x, y, pixel.b >= channel(0.04), true, [] {
                return "the surface, blue " + std::to_string(channel(0.04)) + " or more";
            });
    };
    Comparison result = compare_pixels(frame, expected.grid(), check);
    EXPECT_TRUE(fits(result));
    return result.on_shape;
}

// Blue has no specular term, so it is the ambient and diffuse terms
// alone, 0.04 + 0.22 N.L. Gouraud shading interpolates it across triangles
// up to 25 pixels long; where the normal turns fastest, just inside the
// near border, that departs from the pixel's own normal by up to about
// 2.6 steps in a 500-pixel-high window. The hill's size in the window follows
// the window's height and the tessellation follows the hill's size, so in
// taller windows the triangles are finer and the departure smaller.
void expect_blue_follows_the_normal(const Expected& expected, const Image& frame)
{
    ASSERT_GE(expected.view.height, 500);
    const double shading = 3;
    auto check = [&](int x, int y, Rgb pixel, Comparison& result) {
        if (!expected.surface(x, y))
            return;
        double blue = 255 * lit_colour(expected.toward_viewer[expected.index(x, y)]).b;
        result.record(x, y, std::abs(pixel.b - blue) <= shading, true, [&] {
            return "blue " + rounded(blue) + " to " + rounded(shading, 0) + " steps";
        });
    };
    EXPECT_TRUE(fits(compare_pixels(frame, expected.grid(), check)));
}

class Patchhill : public ProgramFixture {
protected:
    Patchhill() : ProgramFixture(title) {}

    Expected initial{PerspectiveView{500, 500, 45}};
};

TEST_F(Patchhill, SurfaceFillsTheOutlineOfItsCornerPointsOnBlack)
{
    ASSERT_EQ(frame.width(), 500);
    ASSERT_EQ(frame.height(), 500);
    EXPECT_GT(expect_outline(initial, frame), 70000);
    // The corners themselves, where (+-3, +-3, -3) project: just inside
    // toward the base's middle the surface, just outside black.
    struct Case {
        const char* corner;
        double x, y;
    };
    const Case cases[] = {
        {"near left", -3, -3}, {"near right", 3, -3}, {"far right", 3, 3}, {"far left", -3, 3}};
    const PerspectiveView view = initial.view;
    Point middle = window(view, {0, 0, -3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        Point corner = window(view, {c.x, c.y, -3});
        double dx = middle.x - corner.x;
        double dy = middle.y - corner.y;
        double length = std::hypot(dx, dy);
        const double step = 2.5;  // pixels along the diagonal
        double ux = step * dx / length;
        double uy = step * dy / length;
        const harness::Point inside = {int(corner.x + ux), int(corner.y + uy)};
        const harness::Point outside = {int(corner.x - ux), int(corner.y - uy)};
        EXPECT_GE(frame.at(inside.x, inside.y).b, channel(0.04))
            << "pixel (" << inside.x << ", " << inside.y << ") is "
            << describe(frame.at(inside.x, inside.y)) << ", expected the surface";
        EXPECT_TRUE(pixel_is(frame, outside, rgb(0, 0, 0)));
    }
}

TEST_F(Patchhill, BlueIsDiffuseLightAloneFollowingTheNormal)
{
    expect_blue_follows_the_normal(initial, frame);
}

TEST_F(Patchhill, AwayFromTheHighlightsRedAndGreenAreTheGoldDiffuseTerm)
{
    // Without the specular term each channel is 0.04 plus its diffuse
    // reflectance times the same N.L, so red above 0.04 is 4 times blue
    // above 0.04, and green 3 times, however Gouraud shading blends them.
    // Reading blue rounded to half a step makes red off by 2 steps and
    // green by 1.5; each is rounded itself by half a step, and half a step
    // more is left to the interpolator's fixed-point arithmetic.
    std::vector<bool> plain = initial.without_highlight();
    const double ambient = 255 * 0.04;
    auto check = [&](int x, int y, Rgb pixel, Comparison& c) {
        if (!plain[initial.index(x, y)])
            return;
        double red = ambient + 4 * (pixel.b - ambient);
        double green = ambient + 3 * (pixel.b - ambient);
        c.record(x, y, std::abs(pixel.r - red) <= 3 && std::abs(pixel.g - green) <= 2.5, true, [&] {
            return "red " + rounded(red) + " to 3 steps, green " + rounded(green) + " to 2.5";
        });
    };
    Comparison result = compare_pixels(frame, initial.grid(), check);
    EXPECT_TRUE(fits(result));
    EXPECT_GT(result.checked, 40000);  // more than half the surface
}

TEST_F(Patchhill, HighlightIsYellowWhiteWhereTheNormalFacesTheViewer)
{
    // The normal faces the viewer, along +z in eye space, where the height
    // field's slope is 0 across and tan 30 degrees up the tilt: the slope
    // up is 9 s(1 - s)(1 - 2t) and across 9 (1 - 2s) t(1 - t), so on the
    // middle line s = 1/2 and along the near border t = 0, twice.
    const double tilt = std::tan(pi / 6);
    const double crest_t = (1 - tilt / 2.25) / 2;
    const double border_s = (1 - std::sqrt(1 - 4 * tilt / 9)) / 2;
    struct Case {
        const char* where;
        double s, t;
    };
    const Case cases[] = {
        {"near the top", 0.5, crest_t},
        {"near left", border_s, 0},
        {"near right", 1 - border_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_NEAR(facing(c.s, c.t), 1, 1e-9);
        // Gouraud shading places the brightest pixel at a vertex near the
        // point; look within 3 pixels of it.
        Point point = window(initial.view, surface_point(c.s, c.t));
        Rgb brightest;
        for (int y = int(point.y) - 3; y <= int(point.y) + 3; ++y)
            for (int x = int(point.x) - 3; x <= int(point.x) + 3; ++x) {
                Rgb pixel = frame.at(x, y);
                if (initial.surface(x, y) && pixel.r + pixel.g > brightest.r + brightest.g)
                    brightest = pixel;
            }
        // Red 0.04 + 0.88 + 0.92 and green 0.04 + 0.66 + 0.9 both clamp
        // to 1; blue gets nothing from the highlight: 0.04 + 0.22. Blue
        // may be off by one step at a neighbouring vertex.
        Colour highest = lit_colour(1);
        EXPECT_EQ(brightest.r, channel(highest.r));
        EXPECT_EQ(brightest.g, channel(highest.g));
        EXPECT_NEAR(brightest.b, channel(highest.b), 1);
    }
}

TEST_F(Patchhill, NonSquareWindowsKeepTheHillsProportionsAndShading)
{
    // The vertical field of view stays 45 degrees and the horizontal one
    // follows the window's shape, so a tall window shows the hill larger
    // and a wide one as the square window of the same height does, in its
    // middle. Neither is lower than the first window, so their
    // tessellation, made anew for the new size, is at least as fine.
    const Image square = frame;
    const PerspectiveView views[] = {{900, 500, 45}, {500, 700, 45}};
    for (const PerspectiveView& view : views) {
        SCOPED_TRACE(testing::Message() << view.width << " by " << view.height);
        show_at(view.width, view.height);
        Expected expected(view);
        expect_outline(expected, frame);
        expect_blue_follows_the_normal(expected, frame);
        if (view.height != square.height())
            continue;
        // The square picture, moved to the middle. Vertices land at the
        // same places through a different viewport scale, so a few pixels
        // may round the other way by a step.
        int shift = (view.width - square.width()) / 2;
        const Grid middle = {shift, 0, shift + square.width() - 1, square.height() - 1};
        auto check = [&](int x, int y, Rgb wide, Comparison& c) {
            Rgb same = square.at(x - shift, y);
            c.record(x, y, colour_near(wide, same, 1), true,
                     [&] { return describe_near(same, 1) + ", as in the square window"; });
        };
        EXPECT_TRUE(fits(compare_pixels(frame, middle, check)));
    }
    EXPECT_EQ(program->errors(), "");
}

}  // namespace
