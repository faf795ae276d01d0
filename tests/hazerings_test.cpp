// hazerings: three lit tori at depths 2, 7 and 10 in an orthographic view
// (near plane 0, far plane 10), seen through linear fog of colour 0.6 grey
// from 3 to 15 units, against a 0.3 grey background.
#include <harness.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

using namespace harness;

namespace {

const char* const title = "Fog_RGB_mode";
const double pi = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

struct Colour {
    double r, g, b;
};

// An eye-space vertex and the colour lighting gives it there.
struct LitVertex {
    Vec position;
    Colour colour;
};

// A quad, corners in order around it, and the torus it belongs to.
struct Quad {
    std::array<LitVertex, 4> corners;
    int torus;
};

struct Sample {
    bool hit = false;
    double distance = 0;
    Colour colour{};
    int torus = -1;
};

// The nearest point where the ray meets the quads, with the colour Gouraud
// shading interpolates there. GL draws each quad as two triangles split
// along one diagonal or the other, the implementation's choice, so the
// caller tries both (diagonal 0 or 1).
Sample cast(const std::vector<Quad>& quads, Vec origin, Vec direction, int diagonal)
{
    const int triangles[2][2][3] = {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}};
    Sample nearest;
    for (const Quad& quad : quads) {
        for (const auto& corners : triangles[diagonal]) {
            const LitVertex& a = quad.corners[size_t(corners[0])];
            const LitVertex& b = quad.corners[size_t(corners[1])];
            const LitVertex& c = quad.corners[size_t(corners[2])];
            Vec ab = b.position - a.position;
            Vec ac = c.position - a.position;
            Vec p = cross(direction, ac);
            double det = dot(ab, p);
            if (std::abs(det) < 1e-12)
                continue;
            Vec s = origin - a.position;
            double u = dot(s, p) / det;
            Vec q = cross(s, ab);
            double v = dot(direction, q) / det;
            double distance = dot(ac, q) / det;
            if (u < 0 || v < 0 || u + v > 1 || distance < 0 || (nearest.hit && distance >= nearest.distance))
                continue;
            double w = 1 - u - v;
            nearest = {true, distance,
                       {w * a.colour.r + u * b.colour.r + v * c.colour.r,
                        w * a.colour.g + u * b.colour.g + v * c.colour.g,
                        w * a.colour.b + u * b.colour.b + v * c.colour.b},
                       quad.torus};
        }
    }
    return nearest;
}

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
        double highlight = std::pow(std::max(0.0, dot(normal, unit(to_light + Vec{0, 0, 1}))), 15.0);
        c.r += 0.7 * facing + highlight;
        c.b += 0.99 * facing + highlight;
    }
    return {std::min(1.0, c.r), c.g, std::min(1.0, c.b)};
}

const Vec centres[3] = {{-3.0, -1.5, -2.0}, {-0.5, -0.5, -7.0}, {2.0, 0.8, -10.0}};

// The toolkit's torus (tube 0.6, ring 1.5; 8 sides by 15 rings) at each
// centre, each vertex lit.
std::array<std::vector<Quad>, 3> lit_tori()
{
    std::array<std::vector<Quad>, 3> quads;
    for (int torus = 0; torus < 3; ++torus) {
        auto vertex = [&](int ring, int side) {
            double theta = 2 * pi * (ring % 15) / 15;
            double phi = 2 * pi * (side % 8) / 8;
            Vec normal = {std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
            double distance = 1.5 + 0.6 * std::cos(phi);
            Vec point = centres[torus] + Vec{distance * std::cos(theta), distance * std::sin(theta),
                                             0.6 * std::sin(phi)};
            return LitVertex{point, lit(point, normal)};
        };
        for (int ring = 0; ring < 15; ++ring)
            for (int side = 0; side < 8; ++side)
                quads[size_t(torus)].push_back({{vertex(ring, side), vertex(ring + 1, side),
                                  vertex(ring + 1, side + 1), vertex(ring, side + 1)},
                                 torus});
    }
    return quads;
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

// The orthographic box shown in a window and the map between its x-y
// plane and the window's pixels.
struct View {
    int width, height;
    double left, right, bottom, top;

    double scene_x(double pixel_x) const { return left + (pixel_x + 0.5) * (right - left) / width; }
    double scene_y(double pixel_y) const { return bottom + (pixel_y + 0.5) * (top - bottom) / height; }
};

std::string describe(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// What the pixels of one torus showed in green.
struct GreenSpan {
    int pixels = 0;
    int low = 255;
    int high = 0;
};

// Checks the frame against the scene on a grid of pixels, away from the
// tori's outlines: background pixels are the clear colour; a torus pixel's
// green is the ambient 0.12 fogged by the pixel's depth, exactly (within
// one 8-bit step; linear fog is exact for flat faces); red and blue are
// the lit colour, Gouraud shaded, then fogged: the two ways of splitting
// each quad bound it, with one step more for rounding. Returns the green
// each torus showed.
std::array<GreenSpan, 3> expect_scene(const Image& frame, const View& view)
{
    static const std::array<std::vector<Quad>, 3> tori = lit_tori();
    std::array<GreenSpan, 3> spans;
    auto sample = [&](int px, int py, int diagonal) {
        // Only tori whose outline (radius 2.1) may cover the pixel.
        Vec origin = {view.scene_x(px), view.scene_y(py), 0};
        Sample nearest;
        for (int torus = 0; torus < 3; ++torus) {
            if (std::hypot(origin.x - centres[torus].x, origin.y - centres[torus].y) > 2.2)
                continue;
            Sample s = cast(tori[size_t(torus)], origin, {0, 0, -1}, diagonal);
            if (s.hit && (!nearest.hit || s.distance < nearest.distance))
                nearest = s;
        }
        nearest.hit = nearest.hit && nearest.distance <= 10;  // the far plane clips the rest
        return nearest;
    };
    const int background = channel(0.3);
    int checked = 0;
    int failures = 0;
    for (int y = 1; y < view.height - 1; y += 3) {
        for (int x = 1; x < view.width - 1; x += 3) {
            Sample one = sample(x, y, 0);
            Sample other = sample(x, y, 1);
            const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            bool near_outline = one.hit != other.hit;
            for (const auto& offset : offsets) {
                Sample next = sample(x + offset[0], y + offset[1], 0);
                near_outline = near_outline || next.hit != one.hit ||
                               (one.hit && std::abs(next.distance - one.distance) > 0.1);
            }
            if (near_outline)
                continue;
            Rgb seen = frame.at(x, y);
            bool ok = true;
            std::string expected;
            if (!one.hit) {
                ok = std::abs(seen.r - background) <= 1 && std::abs(seen.g - background) <= 1 &&
                     std::abs(seen.b - background) <= 1;
                expected = "the background";
            } else {
                ++checked;
                double d = one.distance;
                int green = channel(fogged(0.6 * 0.2, d));
                Rgb low = rgb(fogged(std::min(one.colour.r, other.colour.r), d), 0,
                              fogged(std::min(one.colour.b, other.colour.b), d));
                Rgb high = rgb(fogged(std::max(one.colour.r, other.colour.r), d), 0,
                               fogged(std::max(one.colour.b, other.colour.b), d));
                ok = std::abs(seen.g - green) <= 1 && seen.r >= low.r - 1 && seen.r <= high.r + 1 &&
                     seen.b >= low.b - 1 && seen.b <= high.b + 1;
                expected = "green " + std::to_string(green) + ", red " + std::to_string(low.r) +
                           " to " + std::to_string(high.r) + ", blue " + std::to_string(low.b) +
                           " to " + std::to_string(high.b) + " (torus " +
                           std::to_string(one.torus + 1) + ", depth " + std::to_string(d) + ")";
                GreenSpan& span = spans[size_t(one.torus)];
                ++span.pixels;
                span.low = std::min(span.low, seen.g);
                span.high = std::max(span.high, seen.g);
            }
            if (!ok && ++failures <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << describe(seen)
                              << ", expected " << expected;
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checked, 1000);
    return spans;
}

class HazeRings : public ::testing::Test {
protected:
    void SetUp() override { program.find_window(title); }

    XServer server;
    Program program{server, PROGRAM_PATH};
};

// The near torus lies wholly before the fog's start and keeps its lit
// colours; the middle one (depths 6.4 to 7.6) keeps about two thirds of
// them, the far one (9.4 to 10, the rest clipped) well under half. In
// green, the ambient 0.12 blends toward the fog's 0.6.
TEST_F(HazeRings, FogFadesEachTorusByItsDepth)
{
    const View view = {500, 400, -6.0, 6.0, -4.8, 4.8};
    Image frame = program.settled_frame();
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
TEST_F(HazeRings, ViewKeepsItsShapeAtAndBeyondThreeToOne)
{
    const View views[] = {{1200, 400, -6.0, 6.0, -2.0, 2.0}, {1500, 400, -7.5, 7.5, -2.0, 2.0}};
    Image frame = program.settled_frame();
    for (const View& view : views) {
        SCOPED_TRACE(std::to_string(view.width) + " by " + std::to_string(view.height));
        program.resize(view.width, view.height);
        frame = program.changed_frame(frame);
        ASSERT_EQ(frame.width(), view.width);
        ASSERT_EQ(frame.height(), view.height);
        expect_scene(frame, view);
    }
}

TEST_F(HazeRings, MinimiseAndRestoreBringsThePictureBack)
{
    Image before = program.settled_frame();
    program.set_iconic(true);
    Image minimised = program.changed_frame(before);
    program.set_iconic(false);
    Image restored = program.changed_frame(minimised);
    EXPECT_EQ(restored, before);
}

TEST_F(HazeRings, UsesNoCpuAtRest)
{
    program.settled_frame();
    double before = program.cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the measuring interval
    ASSERT_TRUE(program.running());
    EXPECT_LT(program.cpu_seconds() - before, 0.05);
}

}  // namespace
