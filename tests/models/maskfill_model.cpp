#include "maskfill_model.h"

#include <algorithm>
#include <cmath>

namespace harness::maskfill_model {
namespace {

// glRectf(48, 80, 210, 305) covers the pixels whose centres lie inside.
bool in_rectangle(int x, int y, int scale)
{
    return x >= 48 * scale && x < 210 * scale && y >= 80 * scale && y < 305 * scale;
}

// Signed distance of the pixel's centre inside the triangle (310, 310),
// (220, 80), (405, 80): positive inside, in framebuffer pixels from the
// nearest edge.
double triangle_depth(int x, int y, int scale)
{
    const double px = x + 0.5;
    const double py = y + 0.5;
    const double corners[3][2] = {{310, 310}, {220, 80}, {405, 80}};
    double depth = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double ax = corners[i][0] * scale;
        const double ay = corners[i][1] * scale;
        const double ex = corners[(i + 1) % 3][0] * scale - ax;
        const double ey = corners[(i + 1) % 3][1] * scale - ay;
        // The corners run counter-clockwise, so the inside is on the left.
        depth = std::min(depth, (ex * (py - ay) - ey * (px - ax)) / std::hypot(ex, ey));
    }
    return depth;
}

}  // namespace

bool stipple_passes(int x, int y)
{
    int row = y % 32;
    int half = row < 16 ? row : 31 - row;
    int column = x % 32;
    return column >= 15 - half && column <= 16 + half;
}

Rgb expected_pixel(int x, int y, const Rgb& seen, int scale)
{
    const Rgb black = rgb(0, 0, 0);
    const Rgb teal = rgb(0.1, 0.8, 0.7);
    const Rgb pale_yellow = rgb(0.9, 0.86, 0.4);
    if (!stipple_passes(x, y))
        return black;
    const Rgb beneath = in_rectangle(x, y, scale) ? teal : black;
    const double depth = triangle_depth(x, y, scale);
    if (depth >= 0.5)
        return pale_yellow;
    if (depth <= -0.5 || seen == beneath)
        return beneath;
    if (seen == pale_yellow)
        return pale_yellow;
    return depth >= 0 ? pale_yellow : beneath;  // neither: as on its centre's side
}

Comparison compare(const Image& frame, int scale)
{
    return compare_colours(frame, whole(frame), rgb(0, 0, 0), [scale](int x, int y, Rgb seen) {
        return std::optional<Rgb>(expected_pixel(x, y, seen, scale));
    });
}

}  // namespace harness::maskfill_model
