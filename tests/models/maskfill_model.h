// What maskfill's picture must be: a rectangle and a triangle filled
// through one diamond stipple, in a window whose units are its own
// (logical) pixels, drawn scale framebuffer pixels to the unit, while the
// stipple stays 32 by 32 framebuffer pixels (OpenGL cannot scale it).
#pragma once

#include "comparison.h"

namespace harness::maskfill_model {

// The stipple fixed to the window: one diamond per 32 by 32 square, rows
// 15 and 16 of each square full, rows 0 and 31 two pixels wide.
bool stipple_passes(int x, int y);

// The colour framebuffer pixel (x, y) must have, seen shown there: a pixel
// whose centre lies within half a pixel of the triangle's edge may go
// either way under the rasteriser's tie-breaking rules, so it is right
// black or filled (and, showing neither, expected as on its centre's side).
Rgb expected_pixel(int x, int y, const Rgb& seen, int scale = 1);

// Every pixel of the frame against expected_pixel; those not black are on
// the shapes.
Comparison compare(const Image& frame, int scale = 1);

}  // namespace harness::maskfill_model
