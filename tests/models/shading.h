// Predicts the colours GL's fixed-function pipeline gives the toolkit's own
// meshes: lighting evaluated at each vertex, then Gouraud interpolation
// across each face. Tests build a shape's quads with the scene's lighting
// equation at every vertex, cast a ray through a pixel's centre and compare
// the pixel with what the model allows there. Being exact about the mesh
// (not a smooth surface) keeps the tolerances down to rounding.
//
// The scenes themselves (materials, lights, views) stay with each test.
#pragma once

#include "comparison.h"
#include "harness.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace harness::shading {

constexpr double pi = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};
// clang-format off
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec unit(Vec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
// clang-format on

// v turned as glRotate turns it: degrees counter-clockwise about a unit axis.
inline Vec rotated(double degrees, Vec axis, Vec v)
{
    double c = std::cos(degrees * pi / 180);
    double s = std::sin(degrees * pi / 180);
    return c * v + s * cross(axis, v) + (1 - c) * dot(axis, v) * axis;
}

// Intensities in [0, 1] before they reach the colour buffer.
struct Colour {
    double r, g, b;
};
constexpr Colour black = {0, 0, 0};
// Channel by channel, for blending colours and summing lighting terms.
// clang-format off
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(double s, Colour a) { return {s * a.r, s * a.g, s * a.b}; }
// clang-format on

// An eye-space vertex and the colour lighting gives it there.
struct LitVertex {
    Vec position;
    Colour colour;
};
using Quad = std::array<LitVertex, 4>;  // corners in order around the quad

// A scene's lighting equation at an eye-space point with a unit normal.
using Lighting = std::function<Colour(Vec point, Vec normal)>;

// The toolkit's solid sphere around centre: a GLU sphere of 16 slices and
// 16 stacks with its poles on the z axis, so a viewer on that axis looks
// at its +z pole.
std::vector<Quad> solid_sphere(double radius, Vec centre, const Lighting& lighting);

// The toolkit's solid torus around centre: the ring in the x-y plane, 8
// sides around the tube by 15 rings around the z axis.
std::vector<Quad> solid_torus(double tube_radius, double ring_radius, Vec centre,
                              const Lighting& lighting);

struct Sample {
    bool hit = false;
    double distance = 0;  // along the ray, in units of its direction
    Colour colour{};
};

// The nearest point where the ray meets the quads, with the colour Gouraud
// shading interpolates there (in eye space, as perspective-correct
// interpolation does). GL draws each quad as two triangles split along one
// diagonal or the other, the implementation's choice, so the caller tries
// both (diagonal 0 or 1).
Sample cast(const std::vector<Quad>& quads, Vec origin, Vec direction, int diagonal);

// Casts the ray through a pixel's centre, splitting quads along diagonal
// 0 or 1.
using Sampler = std::function<Sample(int x, int y, int diagonal)>;

// Whether a pixel lies by an outline, where coverage hangs on rasterisation
// rules the model leaves out: a 4-neighbour's hit (split 0) differs from
// inside, or, inside, its distance differs by more than depth_jump, as
// where a near part passes in front of a farther one.
bool by_outline(const Sampler& sample, int x, int y, bool inside, double distance,
                double depth_jump = std::numeric_limits<double>::infinity());

// The 8-bit values a channel may hold where the two splits predict
// intensities one and other: anything between them, and one step more on
// either side for rounding.
struct Span {
    int low, high;
    bool holds(int value) const { return low <= value && value <= high; }
};
Span span_between(double one, double other);

// The same for each channel of a colour.
struct Allowed {
    Span r, g, b;
    bool holds(Rgb seen) const { return r.holds(seen.r) && g.holds(seen.g) && b.holds(seen.b); }
};
Allowed allowed_between(Colour one, Colour other);

// Compares a frame with the model on a grid, passing over the pixels by an
// outline (see by_outline) and those skip names: where both splits hit (on
// the shape), a pixel must hold a colour they allow; elsewhere the
// background colour, within the same one-step allowance.
Comparison compare(const Image& frame, const Grid& grid, const Sampler& sample, Colour background,
                   double depth_jump = std::numeric_limits<double>::infinity(),
                   const std::function<bool(int x, int y)>& skip = nullptr);

// For failure messages, beside describe(Rgb).
std::string describe(Span s);
std::string describe(const Allowed& a);

// The orthographic box shown in a window and the map between its x-y
// plane and the window's pixels.
struct OrthoView {
    int width, height;
    double left, right, bottom, top;

    // A pixel's centre in the scene.
    double scene_x(double pixel_x) const { return left + (pixel_x + 0.5) * (right - left) / width; }
    double scene_y(double pixel_y) const
    {
        return bottom + (pixel_y + 0.5) * (top - bottom) / height;
    }
    // A scene point in window coordinates, and the pixel holding it.
    double window_x(double x) const { return (x - left) / (right - left) * width; }
    double window_y(double y) const { return (y - bottom) / (top - bottom) * height; }
    int pixel_x(double x) const { return int(std::floor(window_x(x))); }
    int pixel_y(double y) const { return int(std::floor(window_y(y))); }
};

// The perspective shown in a window by gluPerspective with a vertical
// field of fovy degrees and the window's shape, the eye at the origin
// looking along -z, and the map between eye space and the window's
// pixels. The near and far planes only clip, so they are left out.
struct PerspectiveView {
    int width, height;
    double fovy;

    // The projection's focal length: cot(fovy / 2).
    double f() const { return 1 / std::tan(fovy * pi / 360); }
    double aspect() const { return double(width) / height; }
    // The eye-space direction, one unit deep, through a window point.
    Vec ray(double window_x, double window_y) const
    {
        return {(2 * window_x / width - 1) * aspect() / f(), (2 * window_y / height - 1) / f(), -1};
    }
    // An eye-space point in window coordinates.
    double window_x(Vec p) const { return (f() / aspect() * p.x / -p.z + 1) * width / 2; }
    double window_y(Vec p) const { return (f() * p.y / -p.z + 1) * height / 2; }
    // The pixels one unit spans at this distance in front of the eye.
    double pixels_per_unit(double distance) const { return height * f() / (2 * distance); }
};

}  // namespace harness::shading
