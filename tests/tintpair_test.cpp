// tintpair: a yellow sphere and a red cone coloured only by colour
// tracking of the front diffuse reflectance, under one white directional
// light from (1, 1, 1), in an orthographic view of the square [-1.5, 1.5]
// widened to the window's shape.
#include <harness.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

using namespace harness;

namespace {

const char* const title = "ColorMaterial Mode";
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
using Quad = std::array<LitVertex, 4>;  // corners in order around the quad

struct Sample {
    bool hit = false;
    double distance = 0;
    Colour colour{};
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
            const LitVertex& a = quad[size_t(corners[0])];
            const LitVertex& b = quad[size_t(corners[1])];
            const LitVertex& c = quad[size_t(corners[2])];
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
                        w * a.colour.b + u * b.colour.b + v * c.colour.b}};
        }
    }
    return nearest;
}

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

// The toolkit's solid sphere: a GLU sphere of 16 slices and 16 stacks with
// its poles on the z axis, so the viewer looks at its +z pole.
std::vector<Quad> yellow_sphere()
{
    const double radius = 0.5;
    const Vec centre = {-0.7, 0, 0};
    auto vertex = [&](int stack, int slice) {
        double phi = pi * stack / 16;
        double theta = 2 * pi * slice / 16;
        Vec normal = {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
        return LitVertex{centre + radius * normal, lit(normal, {1, 1, 0})};
    };
    std::vector<Quad> quads;
    for (int stack = 0; stack < 16; ++stack)
        for (int slice = 0; slice < 16; ++slice)
            quads.push_back({vertex(stack, slice), vertex(stack + 1, slice),
                             vertex(stack + 1, slice + 1), vertex(stack, slice + 1)});
    return quads;
}

// The orthographic box shown in a window and the map between its x-y
// plane and the window's pixels.
struct View {
    int width, height;
    double left, right, bottom, top;

    double scene_x(double pixel_x) const { return left + (pixel_x + 0.5) * (right - left) / width; }
    double scene_y(double pixel_y) const { return bottom + (pixel_y + 0.5) * (top - bottom) / height; }
    int pixel_x(double x) const { return int(std::floor((x - left) / (right - left) * width)); }
    int pixel_y(double y) const { return int(std::floor((y - bottom) / (top - bottom) * height)); }
};

// The window's sizes with the box they must show: a square window takes
// the base square, a landscape one widens x, a portrait one widens y.
const View views[] = {
    {500, 500, -1.5, 1.5, -1.5, 1.5},
    {800, 400, -3.0, 3.0, -1.5, 1.5},
    {400, 800, -1.5, 1.5, -3.0, 3.0},
};

class TintPair : public ::testing::Test {
protected:
    void SetUp() override { program.find_window(title); }

    // The frame shown at the view's window size.
    Image frame_at(const View& view)
    {
        Image first = program.settled_frame();
        if (first.width() == view.width && first.height() == view.height)
            return first;
        program.resize(view.width, view.height);
        return program.changed_frame(first);
    }

    XServer server;
    Program program{server, PROGRAM_PATH};
};

// Every pixel of the sphere (left of x = 0) has equal red and green and
// only the ambient term in blue; every pixel of the cone (right of it) has
// only the ambient term in green and blue. A specular highlight would lift
// all three channels, so this also shows there is none.
TEST_F(TintPair, ColourTrackingAloneColoursBothObjects)
{
    const View& view = views[0];
    Image frame = program.settled_frame();
    ASSERT_EQ(frame.width(), 500);
    ASSERT_EQ(frame.height(), 500);
    const int ambient = channel(0.2 * 0.2);
    int sphere_pixels = 0;
    int cone_pixels = 0;
    int brightest_sphere = 0;
    int brightest_cone = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            Rgb seen = frame.at(x, y);
            if (seen == Rgb{0, 0, 0})
                continue;
            if (view.scene_x(x) < 0) {
                ++sphere_pixels;
                brightest_sphere = std::max(brightest_sphere, seen.r);
                ASSERT_EQ(seen.r, seen.g) << "sphere pixel " << x << ", " << y;
                ASSERT_NEAR(seen.b, ambient, 1) << "sphere pixel " << x << ", " << y;
            } else {
                ++cone_pixels;
                brightest_cone = std::max(brightest_cone, seen.r);
                ASSERT_NEAR(seen.g, ambient, 1) << "cone pixel " << x << ", " << y;
                ASSERT_NEAR(seen.b, ambient, 1) << "cone pixel " << x << ", " << y;
            }
        }
    }
    // Both objects are there whole and lit well beyond the ambient term.
    // The sphere's outline is a 16-sided polygon, 0.974 of its circle's
    // area; the cone's covers at least its tilted base, an ellipse of
    // half-axes 0.4 and 0.4 cos 65 degrees (its 15 sides: 0.97 of it).
    const double pixels_per_unit = 500 / 3.0;
    const double circle = pi * std::pow(0.5 * pixels_per_unit, 2);
    EXPECT_GT(sphere_pixels, 0.95 * circle);
    EXPECT_LT(sphere_pixels, 1.02 * circle);
    EXPECT_GT(cone_pixels, 0.95 * pi * 0.4 * 0.4 * std::cos(65 * pi / 180) * std::pow(pixels_per_unit, 2));
    EXPECT_GT(brightest_sphere, 200);
    EXPECT_GT(brightest_cone, 200);
}

// The sphere's pixels, away from its outline, against Gouraud shading of
// the lighting equation at its vertices: this places the sphere, sizes it
// and fixes the light's direction. The cone is checked at points along its
// projected axis (inside) and beside its base and above its apex (outside).
// Tolerance: the two ways of splitting each quad bound the interpolated
// colour; one 8-bit step more on either side covers rounding.
TEST_F(TintPair, ObjectsKeepTheirPlaceAndShadingInEveryWindowShape)
{
    const std::vector<Quad> sphere = yellow_sphere();
    const int ambient = channel(0.2 * 0.2);
    for (const View& view : views) {
        SCOPED_TRACE(std::to_string(view.width) + " by " + std::to_string(view.height));
        Image frame = frame_at(view);
        ASSERT_EQ(frame.width(), view.width);
        ASSERT_EQ(frame.height(), view.height);

        auto sample = [&](double px, double py, int diagonal) {
            Vec origin = {view.scene_x(px), view.scene_y(py), 10};
            return cast(sphere, origin, {0, 0, -1}, diagonal);
        };
        int checked = 0;
        int failures = 0;
        // The sphere (centre (-0.7, 0), radius 0.5) and a margin around it.
        for (int y = view.pixel_y(-0.6); y <= view.pixel_y(0.6); y += 2) {
            for (int x = view.pixel_x(-1.3); x <= view.pixel_x(-0.1); x += 2) {
                Sample one = sample(x, y, 0);
                Sample other = sample(x, y, 1);
                bool inside = one.hit && other.hit;
                const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                bool near_outline = false;
                for (const auto& offset : offsets)
                    near_outline = near_outline || sample(x + offset[0], y + offset[1], 0).hit != inside;
                if (near_outline)
                    continue;
                Rgb seen = frame.at(x, y);
                if (!inside) {
                    if (seen != Rgb{0, 0, 0} && ++failures <= 5)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " should be background";
                    continue;
                }
                ++checked;
                int low_r = channel(std::min(one.colour.r, other.colour.r)) - 1;
                int high_r = channel(std::max(one.colour.r, other.colour.r)) + 1;
                if ((seen.r < low_r || seen.r > high_r || seen.g != seen.r ||
                     std::abs(seen.b - ambient) > 1) &&
                    ++failures <= 5)
                    ADD_FAILURE() << "sphere pixel " << x << ", " << y << " is (" << seen.r
                                  << ", " << seen.g << ", " << seen.b << "), red should lie in ["
                                  << low_r << ", " << high_r << "]";
            }
        }
        EXPECT_EQ(failures, 0);
        EXPECT_GT(checked, 1000);

        // The cone's base centre is (0.7, 0, 0) and its apex about
        // (0.7, 0.544) on screen; the base's outline spans x 0.3 to 1.1.
        const double axis_y = 0.6 * std::sin(65 * pi / 180);
        for (double along : {0.15, 0.4, 0.65, 0.9}) {
            Rgb seen = frame.at(view.pixel_x(0.7), view.pixel_y(along * axis_y));
            EXPECT_TRUE(seen.r > ambient && std::abs(seen.g - ambient) <= 1 &&
                        std::abs(seen.b - ambient) <= 1)
                << "cone axis at " << along << ": (" << seen.r << ", " << seen.g << ", "
                << seen.b << ")";
        }
        const double outside[][2] = {{0.7, axis_y + 0.05}, {0.25, 0.0}, {1.15, 0.0}, {0.7, -0.2}};
        for (const auto& point : outside)
            EXPECT_EQ(frame.at(view.pixel_x(point[0]), view.pixel_y(point[1])), (Rgb{0, 0, 0}))
                << "beside the cone at " << point[0] << ", " << point[1];
    }
}

TEST_F(TintPair, MinimiseAndRestoreBringsThePictureBack)
{
    Image before = program.settled_frame();
    program.set_iconic(true);
    Image minimised = program.changed_frame(before);
    program.set_iconic(false);
    Image restored = program.changed_frame(minimised);
    EXPECT_EQ(restored, before);
}

TEST_F(TintPair, UsesNoCpuAtRest)
{
    program.settled_frame();
    double before = program.cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the measuring interval
    ASSERT_TRUE(program.running());
    EXPECT_LT(program.cpu_seconds() - before, 0.05);
}

}  // namespace
