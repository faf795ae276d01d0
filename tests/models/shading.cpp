/*
 * Builds sphere and torus meshes as quads lit at their vertices, finds where a ray meets such
 * quads, and checks a frame against the colours predicted. The comparison samples a pixel under
 * both quad splits, drops it if it lies by an outline, and otherwise turns the two colours into a
 * permitted range per channel. Nothing is kept between calls.
 */
#include "shading.h"

#include <algorithm>

namespace harness::shading {

namespace {

// The quads of a grid of vertices: the one between rows i, i + 1 and
// columns j, j + 1 has its corners in order around it.
std::vector<Quad> grid_quads(int rows, int columns,
                             const std::function<LitVertex(int i, int j)>& vertex)
{
    // The vertex function is called with i up to rows and j up to columns, both included, and
    // again for each quad that shares a vertex, so it must give the same result for the same
    // indices.
    std::vector<Quad> quads;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            quads.push_back(
                {vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1)});
    return quads;
}

}  // namespace

std::vector<Quad> solid_sphere(double radius, Vec centre, const Lighting& lighting)
{
    return grid_quads(16, 16, [&](int stack, int slice) {
        // Stack 0 is the +z pole, where two corners of a quad coincide. Under either split one of
        // its triangles then has no area, and cast passes over it.
        double phi = pi * stack / 16;
        double theta = 2 * pi * slice / 16;
        Vec normal = {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta),
                      std::cos(phi)};
        Vec point = centre + radius * normal;
        return LitVertex{point, lighting(point, normal)};
    });
}

std::vector<Quad> solid_torus(double tube_radius, double ring_radius, Vec centre,
                              const Lighting& lighting)
{
    // The indices wrap, so the closing vertices repeat the first exactly.
    return grid_quads(15, 8, [&](int ring, int side) {
        double theta = 2 * pi * (ring % 15) / 15;
        double phi = 2 * pi * (side % 8) / 8;
        Vec normal = {std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta),
                      std::sin(phi)};
        // Side 0 lies on the outer rim, ring_radius + tube_radius from the axis; side 4, where phi
        // is pi, lies on the inner rim at ring_radius - tube_radius.
        double distance = ring_radius + tube_radius * std::cos(phi);
        Vec point = centre + Vec{distance * std::cos(theta), distance * std::sin(theta),
                                 tube_radius * std::sin(phi)};
        return LitVertex{point, lighting(point, normal)};
    });
}

Sample cast(const std::vector<Quad>& quads, Vec origin, Vec direction, int diagonal)
{
    // Diagonal 0 joins corners 0 and 2, diagonal 1 joins corners 1 and 3.
    const int triangles[2][2][3] = {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 3}, {1, 2, 3}}};
    Sample nearest;
    for (const Quad& quad : quads) {
        for (const auto& corners : triangles[diagonal]) {
            const LitVertex& a = quad[size_t(corners[0])];
            const LitVertex& b = quad[size_t(corners[1])];
            const LitVertex& c = quad[size_t(corners[2])];
            // Moeller-Trumbore: u and v are the barycentric weights of b and c.
            Vec ab = b.position - a.position;
            Vec ac = c.position - a.position;
            Vec p = cross(direction, ac);
            double det = dot(ab, p);
            // A ray parallel to the triangle's plane, or a triangle without area, gives a
            // determinant too near zero to divide by. Its sign is not tested, so triangles facing
            // away are hit too.
            if (std::abs(det) < 1e-12)
                continue;
            Vec s = origin - a.position;
            double u = dot(s, p) / det;
            Vec q = cross(s, ab);
            double v = dot(direction, q) / det;
            double distance = dot(ac, q) / det;
            // Points exactly on an edge count as hits, and at equal distance the triangle found
            // first stays.
            if (u < 0 || v < 0 || u + v > 1 || distance < 0 ||
                (nearest.hit && distance >= nearest.distance))
                continue;
            // The three weights sum to 1: u = 0.25 and v = 0.5 leave 0.25 for corner a.
            double w = 1 - u - v;
            nearest = {true,
                       distance,
                       {w * a.colour.r + u * b.colour.r + v * c.colour.r,
                        w * a.colour.g + u * b.colour.g + v * c.colour.g,
                        w * a.colour.b + u * b.colour.b + v * c.colour.b}};
        }
    }
    return nearest;
}

bool by_outline(const Sampler& sample, int x, int y, bool inside, double distance,
                double depth_jump)
{
    const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& offset : offsets) {
        Sample next = sample(x + offset[0], y + offset[1], 0);
        // A miss carries distance 0, so depths are compared only where both rays hit. An infinite
        // depth_jump leaves coverage as the only test.
        if (next.hit != inside || (inside && std::abs(next.distance - distance) > depth_jump))
            return true;
    }
    return false;
}

Comparison compare(const Image& frame, const Grid& grid, const Sampler& sample, Colour background,
                   double depth_jump, const std::function<bool(int x, int y)>& skip)
{
    return compare_pixels(frame, grid, [&](int x, int y, Rgb seen, Comparison& result) {
        // Calling an empty std::function throws, so skip is tested before it is used.
        if (skip && skip(x, y))
            return;
        Sample one = sample(x, y, 0);
        Sample other = sample(x, y, 1);
        // A pixel hit under one split only counts as outside, and is held to the background unless
        // by_outline drops it.
        bool inside = one.hit && other.hit;
        if (by_outline(sample, x, y, inside, one.distance, depth_jump))
            return;
        Allowed allowed = inside ? allowed_between(one.colour, other.colour)
                                 : allowed_between(background, background);
        result.record(x, y, allowed.holds(seen), inside, [&] { return describe(allowed); });
    });
}

Span span_between(double one, double other)
{
    // Ordering the two intensities lets the splits come either way round. If both convert to the
    // same step n, the span is n - 1 to n + 1.
    return {channel(std::min(one, other)) - 1, channel(std::max(one, other)) + 1};
}

Allowed allowed_between(Colour one, Colour other)
{
    return {span_between(one.r, other.r), span_between(one.g, other.g),
            span_between(one.b, other.b)};
}

std::string describe(Span s)
{
    return std::to_string(s.low) + " to " + std::to_string(s.high);
}

std::string describe(const Allowed& a)
{
    return "(" + describe(a.r) + ", " + describe(a.g) + ", " + describe(a.b) + ")";
}

}  // namespace harness::shading
