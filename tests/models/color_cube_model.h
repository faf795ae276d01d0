// The picture GL's state must give the color cube that huecube and spincube
// draw: the unit cube with a colour at each corner, made the diffuse
// reflectance and lit at the corners by two positional lamps fixed in eye
// space, then blended across each face, in an orthographic view whose
// shorter side spans -1.5 to 1.5. The cube's tables are stated here anew,
// as the tests' own expectation, not taken from the programs' code.
//
// How the cube is turned and scaled, and how a frame is searched, stay
// with each test.
#pragma once

#include "comparison.h"
#include "harness.h"
#include "shading.h"

#include <climits>
#include <functional>
#include <vector>

namespace harness::color_cube_model {

using shading::Colour;
using shading::Vec;

// The cube as it lands in the window: for every face turned toward the
// viewer its corners in window pixels (y up), in the order sent, and the
// colours lit at them.
struct FaceImage {
    double x[4], y[4];
    Colour colour[4];
};

enum class Sides { one, two };

// A rotation of the cube; it turns normals as it turns points.
using Turn = std::function<Vec(Vec)>;

// The cube turned, then scaled, in a width by height window. Under the
// uniform scale the normals reach the lighting at 1 / scale times their
// length, not renormalised. With one-sided lighting every face is lit with
// its normal as sent, whichever way it is wound; with two-sided lighting a
// face wound clockwise on the screen is a back face and is lit with its
// normal reversed.
std::vector<FaceImage> cube_picture(int width, int height, const Turn& turn, double scale,
                                    Sides sides);

// Pixels from left to right and bottom to top, all included.
struct Box {
    int left, bottom, right, top;
};

// Compares the pixels in a box with the picture. Pixels whose centres lie
// a pixel or more inside a face must show its shaded colour; lighting and
// interpolation run in single precision and the result is rounded to 8
// bits, which moves a channel by one step at most. Elsewhere only coverage
// is checked: the background is black and the cube never is (its ambient
// term alone gives 0.14 or more). Centres within a fiftieth of a pixel of
// an edge, where the rasteriser's snapping decides, are skipped; those
// inside a face by more count as on the shape.
// The comparison looks at every step-th pixel across and up, and gives up
// once more than most_wrong pixels are wrong.
// vertex_error: how far, in pixels along x and along y, the rasteriser may
// place a corner from its exact window position (half its subpixel step;
// 0 where that is too fine to matter). Centres as near an edge as a corner
// may move it are skipped too, and a shaded colour may differ by as much
// as moving the corners that far changes the interpolation.
Comparison compare(const Image& frame, const Box& box, const std::vector<FaceImage>& picture,
                   int most_wrong = INT_MAX, int step = 1, double vertex_error = 0);

// The vertex_error of a rasteriser with GL's least subpixel precision, 4
// bits: corners placed to the nearest sixteenth of a pixel.
inline constexpr double coarsest_vertex_error = 1.0 / 32;

// The same over the whole frame.
Comparison compare(const Image& frame, const std::vector<FaceImage>& picture);

}  // namespace harness::color_cube_model
