#include "color_cube_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace harness::color_cube_model {

using shading::dot;
using shading::unit;

namespace {

// The cube: corners, their colours, and the faces with their outward
// normals and corners in the order they are sent.
const Vec corners[8] = {
    {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}, {0.5, 0.5, 0.5},   {0.5, -0.5, 0.5},
    {-0.5, -0.5, 0.5}, {-0.5, 0.5, 0.5}, {-0.5, 0.5, -0.5}, {-0.5, -0.5, -0.5},
};
const Colour corner_colours[8] = {
    {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1},
};
struct Face {
    Vec normal;
    int corners[4];
};
const Face faces[6] = {
    {{1, 0, 0}, {0, 1, 2, 3}},  {{-1, 0, 0}, {4, 5, 6, 7}}, {{0, 0, 1}, {4, 5, 2, 3}},
    {{0, 0, -1}, {0, 1, 6, 7}}, {{0, 1, 0}, {1, 2, 5, 6}},  {{0, -1, 0}, {0, 3, 4, 7}},
};

// Fixed in eye space; both diffuse colours are white.
struct Lamp {
    Colour ambient;
    Vec position;
};
const Lamp lamps[2] = {{{0.3, 0.2, 0.5}, {2, 2, 2}}, {{0.3, 0.3, 0.2}, {-2, -2, -2}}};

// OpenGL's lighting equation at one vertex. The material keeps its default
// ambient reflectance of 0.2, lit by the scene's default 0.2 and by each
// lamp's ambient colour, and has no specular or emission term; its diffuse
// reflectance is the vertex colour. Positional lamps without attenuation.
// The normal is used at the length it has.
Colour lit_colour(Vec normal, Vec position, Colour diffuse)
{
    Colour colour = 0.2 * Colour{0.2, 0.2, 0.2};
    for (const Lamp& lamp : lamps) {
        double lambert = std::max(0.0, dot(normal, unit(lamp.position - position)));
        colour = colour + 0.2 * lamp.ambient + lambert * diffuse;
    }
    return {std::min(colour.r, 1.0), std::min(colour.g, 1.0), std::min(colour.b, 1.0)};
}

// Where a window point lies on a face: (s, t) along the edges from the
// first corner to the second and to the fourth (a face projects to a
// parallelogram), and how far inside it is, in pixels (negative outside).
struct OnFace {
    double s, t, depth;
};

OnFace locate(const FaceImage& face, double x, double y)
{
    double ax = face.x[1] - face.x[0], ay = face.y[1] - face.y[0];
    double bx = face.x[3] - face.x[0], by = face.y[3] - face.y[0];
    double dx = x - face.x[0], dy = y - face.y[0];
    double det = ax * by - ay * bx;
    double s = (dx * by - dy * bx) / det;
    double t = (ax * dy - ay * dx) / det;
    double across_a = std::abs(det) / std::hypot(bx, by);
    double across_b = std::abs(det) / std::hypot(ax, ay);
    double depth = std::min(std::min(s, 1 - s) * across_a, std::min(t, 1 - t) * across_b);
    return {s, t, depth};
}

// Smooth shading interpolates each of the quad's two triangles on its own.
// OpenGL leaves the diagonal to the implementation, so both splits are
// worked out: along corners 0 and 2, and along corners 1 and 3.
void shaded(const FaceImage& face, const OnFace& at, Colour& split_02, Colour& split_13)
{
    const Colour* c = face.colour;
    double s = at.s, t = at.t;
    split_02 = s >= t ? c[0] + (s - t) * (c[1] - c[0]) + t * (c[2] - c[0])
                      : c[0] + s * (c[2] - c[0]) + (t - s) * (c[3] - c[0]);
    split_13 = s + t <= 1 ? c[0] + s * (c[1] - c[0]) + t * (c[3] - c[0])
                          : c[2] + (1 - t) * (c[1] - c[2]) + (1 - s) * (c[3] - c[2]);
}

Rgb rgb_of(Colour c)
{
    return rgb(c.r, c.g, c.b);
}

// Whether each channel is within tolerance steps of the colour, and the
// channel's own slack more (in intensity).
bool near(const Rgb& pixel, Colour colour, int tolerance, Colour slack = {0, 0, 0})
{
    const Rgb expected = rgb_of(colour);
    auto within = [&](int got, int want, double extra) {
        return std::abs(got - want) <= tolerance + extra * 255;
    };
    return within(pixel.r, expected.r, slack.r) && within(pixel.g, expected.g, slack.g) &&
           within(pixel.b, expected.b, slack.b);
}

// How far the colour at a point can move when each corner of the triangle
// it lies in moves by up to error pixels along x and along y: moving corner
// k by d changes the interpolation at the point by its barycentric weight
// times the colour's gradient along d, and the weights sum to 1, so by the
// gradient's x and y parts, each in size, times error at most. ds and dt
// are the colour's derivatives along the face's s and t there.
Colour interpolation_slack(const FaceImage& face, Colour ds, Colour dt, double error)
{
    double ax = face.x[1] - face.x[0], ay = face.y[1] - face.y[0];
    double bx = face.x[3] - face.x[0], by = face.y[3] - face.y[0];
    double det = ax * by - ay * bx;
    // s and t along x and y.
    double sx = by / det, sy = -bx / det, tx = -ay / det, ty = ax / det;
    auto slack = [&](double cs, double ct) {
        return (std::abs(cs * sx + ct * tx) + std::abs(cs * sy + ct * ty)) * error;
    };
    return {slack(ds.r, dt.r), slack(ds.g, dt.g), slack(ds.b, dt.b)};
}

// The colour's derivatives along s and t in the triangle of each split
// that holds the point (see shaded).
void split_derivatives(const FaceImage& face, const OnFace& at, Colour derivatives[2][2])
{
    const Colour* c = face.colour;
    if (at.s >= at.t) {
        derivatives[0][0] = c[1] - c[0];
        derivatives[0][1] = c[2] - c[1];
    } else {
        derivatives[0][0] = c[2] - c[3];
        derivatives[0][1] = c[3] - c[0];
    }
    if (at.s + at.t <= 1) {
        derivatives[1][0] = c[1] - c[0];
        derivatives[1][1] = c[3] - c[0];
    } else {
        derivatives[1][0] = c[2] - c[3];
        derivatives[1][1] = c[2] - c[1];
    }
}

}  // namespace

std::vector<FaceImage> cube_picture(int width, int height, const Turn& turn, double scale,
                                    Sides sides)
{
    double half_width = width > height ? 1.5 * width / height : 1.5;
    double half_height = width > height ? 1.5 : 1.5 * height / width;
    std::vector<FaceImage> picture;
    for (const Face& face : faces) {
        Vec normal = (1 / scale) * turn(face.normal);
        if (normal.z <= 0)
            continue;
        FaceImage image;
        Vec eye[4];
        for (int i = 0; i < 4; ++i) {
            eye[i] = scale * turn(corners[face.corners[i]]);
            image.x[i] = (eye[i].x + half_width) / (2 * half_width) * width;
            image.y[i] = (eye[i].y + half_height) / (2 * half_height) * height;
        }
        double winding = (image.x[1] - image.x[0]) * (image.y[2] - image.y[0]) -
                         (image.y[1] - image.y[0]) * (image.x[2] - image.x[0]);
        if (sides == Sides::two && winding < 0)
            normal = -1 * normal;
        for (int i = 0; i < 4; ++i)
            image.colour[i] = lit_colour(normal, eye[i], corner_colours[face.corners[i]]);
        picture.push_back(image);
    }
    return picture;
}

Comparison compare(const Image& frame, const Box& box, const std::vector<FaceImage>& picture,
                   int most_wrong, int step, double vertex_error)
{
    const int tolerance = 1;
    const double colour_margin = 1.0;
    // A point of an edge lies between its ends, so it moves no further
    // than they do.
    const double edge_margin = 0.02 + vertex_error * std::sqrt(2.0);
    const Rgb black = {0, 0, 0};
    const Grid grid = {box.left, box.bottom, box.right, box.top, step};
    auto check = [&](int x, int y, Rgb pixel, Comparison& result) {
        const FaceImage* face = nullptr;
        OnFace at = {0, 0, -1e9};
        for (const FaceImage& candidate : picture) {
            OnFace here = locate(candidate, x + 0.5, y + 0.5);
            if (here.depth > at.depth) {
                at = here;
                face = &candidate;
            }
        }
        if (std::abs(at.depth) < edge_margin)
            return;  // where the rasteriser's snapping decides
        const bool on_shape = at.depth >= edge_margin;
        if (at.depth < colour_margin) {
            // Only coverage is checked.
            result.record(x, y, (pixel != black) == on_shape, on_shape,
                          [&] { return on_shape ? "not black" : "black"; });
            return;
        }
        Colour split_02{}, split_13{};
        shaded(*face, at, split_02, split_13);
        Colour slack[2] = {};
        if (vertex_error > 0) {
            Colour derivatives[2][2];
            split_derivatives(*face, at, derivatives);
            for (int split = 0; split < 2; ++split)
                slack[split] = interpolation_slack(*face, derivatives[split][0],
                                                   derivatives[split][1], vertex_error);
        }
        result.record(x, y,
                      near(pixel, split_02, tolerance, slack[0]) ||
                          near(pixel, split_13, tolerance, slack[1]),
                      true, [&] {
                          return describe(rgb_of(split_02)) + " or " + describe(rgb_of(split_13)) +
                                 ", each to a step";
                      });
    };
    return compare_pixels(frame, grid, check, most_wrong);
}

Comparison compare(const Image& frame, const std::vector<FaceImage>& picture)
{
    return compare(frame, {0, 0, frame.width() - 1, frame.height() - 1}, picture);
}

}  // namespace harness::color_cube_model
