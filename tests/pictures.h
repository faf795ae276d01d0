// How a test checks what a program's window shows: a comparison of a
// frame (tests/models/comparison.h) as a GoogleTest assertion, waits for a
// picture, and the picture at a new size.
//
// A failed comparison says how many of the pixels it checked are wrong
// and describes the first few, and saves the frame, the picture expected
// where there is one, and the frame with its wrong pixels marked as PNG
// files under the build tree (failed-pictures/, then the test's name as
// CTest gives it), naming their paths.
#pragma once

#include <comparison.h>
#include <harness.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace harness {

// Whether the comparison checked pixels and found none wrong:
// EXPECT_TRUE(fits(compare(frame, ...))).
testing::AssertionResult fits(const Comparison& comparison);
// Whether seen is exactly expected.
testing::AssertionResult same_picture(const Image& seen, const Image& expected);
// Whether one pixel of the frame is exactly this colour.
testing::AssertionResult pixel_is(const Image& frame, Point pixel, Rgb expected);
// Whether one pixel of the frame is this colour to steps in each channel
// (colour_near).
testing::AssertionResult pixel_near(const Image& frame, Point pixel, Rgb expected, int steps);

// Whether a frame that compare finds right comes before the hang deadline
// (Program::wait_for_frame); if none does, the failure is the last frame's.
testing::AssertionResult eventually_fits(Program& program,
                                         const std::function<Comparison(const Image&)>& compare,
                                         const std::string& what);
// Whether the program comes to show exactly expected.
testing::AssertionResult eventually_shows(Program& program, const Image& expected);

// Resizes the program's window and returns the picture it settles on at
// that size; throws if it settles at another.
Image resized_picture(Program& program, int width, int height);

}  // namespace harness
