// What comparing a frame with what it should show found: with a model of
// its picture, pixel by pixel, or with another picture. Every comparison
// of a frame, the models' and the tests' own, runs through compare_pixels,
// so each counts its wrong pixels and describes the first of them alike
// ("pixel (221, 80) is (230, 219, 115), expected (230, 219, 102)");
// tests/pictures.h turns one into a test's failure.
#pragma once

#include "harness.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// Whether each channel of seen is within steps of expected's: for shading
// that rounding or interpolation may move by a step or a few.
bool colour_near(Rgb seen, Rgb expected, int steps);
// What colour_near allows, for a description: "(12, 64, 102) to two
// steps"; steps 0 is the colour alone.
std::string describe_near(Rgb expected, int steps);

// Every step-th pixel from (x0, y0) to (x1, y1), both included.
struct Grid {
    int x0, y0, x1, y1;
    int step = 1;
};

// Every pixel of the frame.
Grid whole(const Image& frame);

// A value a model works out, for a description: "241.4".
std::string rounded(double value, int decimals = 1);

struct Comparison {
    static constexpr int described = 5;  // wrong pixels described in first_wrong

    Image seen;                       // the frame compared
    Image expected;                   // the picture it should be, where one is known
    int checked = 0;                  // pixels compared
    int on_shape = 0;                 // of those, the pixels the model puts on a shape
    int wrong = 0;                    // of those checked, the pixels off what it allows
    std::string first_wrong;          // the first few of them, a line each
    std::vector<Point> wrong_pixels;  // all of them

    // Counts pixel (x, y) as checked, on the shape or not, and as wrong
    // unless right. Only for the first few wrong ones is expected() called
    // to say what the model allows there: a search may compare a great
    // many pictures.
    template <typename Expected>
    void record(int x, int y, bool right, bool shape, const Expected& expected)
    {
        ++checked;
        on_shape += shape;
        if (right)
            return;
        wrong_pixels.push_back({x, y});
        if (++wrong > described)
            return;
        first_wrong += "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       describe(seen.at(x, y)) + ", expected " + std::string(expected()) + "\n";
    }
};

// Compares the frame's pixels on the grid, clipped to the frame:
// check(x, y, seen, result) looks at one, seen there, and records it in
// result if it checks it. Gives up once more than most_wrong are wrong.
template <typename Check>
Comparison compare_pixels(const Image& frame, const Grid& grid, const Check& check,
                          int most_wrong = INT_MAX)
{
    Comparison result;
    result.seen = frame;
    for (int y = std::max(grid.y0, 0); y <= std::min(grid.y1, frame.height() - 1); y += grid.step) {
        for (int x = std::max(grid.x0, 0); x <= std::min(grid.x1, frame.width() - 1);
             x += grid.step) {
            check(x, y, frame.at(x, y), result);
            if (result.wrong > most_wrong)
                return result;
        }
    }
    return result;
}

// For a model that knows the colour of each pixel it checks: compares
// each pixel on the grid with expected(x, y, seen), exactly, leaving
// unchecked those it gives no colour (where rounding may go either way).
// Pixels expected other than background count as on the shape. The
// comparison keeps the picture expected, with the unchecked pixels as seen.
template <typename Expected>
Comparison compare_colours(const Image& frame, const Grid& grid, Rgb background,
                           const Expected& expected)
{
    std::vector<std::optional<Rgb>> colours(size_t(frame.width()) * size_t(frame.height()));
    Comparison result = compare_pixels(frame, grid, [&](int x, int y, Rgb seen, Comparison& c) {
        std::optional<Rgb> colour = expected(x, y, seen);
        if (!colour)
            return;
        colours[size_t(y) * size_t(frame.width()) + size_t(x)] = colour;
        c.record(x, y, seen == *colour, *colour != background, [&] { return describe(*colour); });
    });
    result.expected = picture_of(frame.width(), frame.height(), [&](int x, int y) {
        return colours[size_t(y) * size_t(frame.width()) + size_t(x)].value_or(frame.at(x, y));
    });
    return result;
}

// The frame against the picture it should be, pixel for pixel; a frame of
// another size is wrong as a whole.
Comparison compare_pictures(const Image& seen, const Image& expected);

// A frame that is not width by height, wrong as a whole, or else nothing
// found yet: for a model that fits one size only, before it compares.
std::optional<Comparison> wrong_size(const Image& seen, int width, int height);

}  // namespace harness
