/*
 * Supplies the wording and whole-picture checks behind Comparison results. compare_pictures
 * settles the dimensions through wrong_size first, then has compare_pixels walk the frame and
 * record exact matches. Either route fills wrong and first_wrong, so callers read both outcomes
 * alike.
 */
#include "comparison.h"

#include <cstdio>
#include <cstdlib>

namespace harness {

std::string rounded(double value, int decimals)
{
    // snprintf cuts longer text to 31 characters plus the terminator instead of overrunning the
    // buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool colour_near(Rgb seen, Rgb expected, int steps)
{
    return std::abs(seen.r - expected.r) <= steps && std::abs(seen.g - expected.g) <= steps &&
           std::abs(seen.b - expected.b) <= steps;
}

std::string describe_near(Rgb expected, int steps)
{
    const char* const within[] = {"", " to a step", " to two steps", " to three steps"};
    // The range test guards the table index; 5, say, falls through to " to 5 steps".
    return describe(expected) + (steps >= 0 && steps < 4
                                     ? std::string(within[steps])
                                     : " to " + std::to_string(steps) + " steps");
}

Grid whole(const Image& frame)
{
    return {0, 0, frame.width() - 1, frame.height() - 1};
}

Comparison compare_pictures(const Image& seen, const Image& expected)
{
    // Must come before the pixel loop, which reads expected at seen's coordinates.
    if (std::optional<Comparison> unlike = wrong_size(seen, expected.width(), expected.height())) {
        unlike->expected = expected;
        return *unlike;
    }
    Comparison result =
        compare_pixels(seen, whole(seen), [&](int x, int y, Rgb pixel, Comparison& c) {
            Rgb colour = expected.at(x, y);
            // No model tells shape from background here, so on_shape stays 0.
            c.record(x, y, pixel == colour, false, [&] { return describe(colour); });
        });
    result.expected = expected;
    return result;
}

std::optional<Comparison> wrong_size(const Image& seen, int width, int height)
{
    if (seen.width() == width && seen.height() == height)
        return std::nullopt;
    Comparison result;
    result.seen = seen;
    // Counts the mismatch as one wrong while checked stays 0 and wrong_pixels empty.
    result.wrong = 1;
    result.first_wrong =
        "the picture is " +
        (seen.empty() ? std::string("not shown")
                      : std::to_string(seen.width()) + " by " + std::to_string(seen.height())) +
        ", expected " + std::to_string(width) + " by " + std::to_string(height) + "\n";
    return result;
}

}  // namespace harness
