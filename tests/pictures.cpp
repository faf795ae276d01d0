/*
 * Turns pixel comparisons into GoogleTest results and, on failure, into PNG files that show what
 * went wrong. The checks of a single frame end in fits, which passes a comparison or hands it to
 * failure_of for the message; that in turn has saved_pictures write the files. The waiting checks
 * hold on to the last frame or comparison they saw, so that a wait that throws can still be
 * explained by it. The directory and number of each failure come from static state in
 * next_destination, shared by the checks in the process.
 */
#include "pictures.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace harness {
namespace {

namespace fs = std::filesystem;

// An unset variable reads as an empty one, so callers need only test for empty; building a
// std::string from getenv's null would be undefined.
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The prefix CTest gives the test's name in this run (tests/wayland.cmake,
// softpipe.cmake, wine.cmake and the window managers' registration), so
// that each run keeps its own pictures.
std::string run_prefix()
{
    // The parts keep a fixed order, each ending in a dot: HARNESS_DISPLAY=wayland with
    // GALLIUM_DRIVER=softpipe gives "wayland.softpipe.". A runner of whatever value adds just
    // "wine.".
    std::string prefix;
    if (!variable("HARNESS_WM").empty())
        prefix += variable("HARNESS_WM") + ".";
    if (variable("HARNESS_DISPLAY") == "wayland")
        prefix += "wayland.";
    if (!variable("HARNESS_RUNNER").empty())
        prefix += "wine.";
    if (!variable("GALLIUM_DRIVER").empty())
        prefix += variable("GALLIUM_DRIVER") + ".";
    return prefix;
}

// Where the running test's pictures go, emptied of an earlier run's the
// first time in this process; and the number of this failure in the test.
struct Destination {
    fs::path directory;
    // Counts from 1 and begins the file names, as in 1-seen.png and 1-difference.png.
    int number;
};

Destination next_destination()
{
    static std::string last_test;
    static int count = 0;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // A check can also fail while no test is running, when current_test_info is null.
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name()
                            : std::string("outside-any-test");
    fs::path directory = fs::path(FAILED_PICTURES_DIR) / (run_prefix() + name);
    // A second failure in the same test skips this, so it keeps the first one's files and gets
    // number 2.
    if (name != last_test) {
        last_test = name;
        count = 0;
        fs::remove_all(directory);
    }
    // Parameterized tests have slashes in their names, so the path can be several directories
    // deep.
    fs::create_directories(directory);
    return {directory, ++count};
}

// Saves the comparison's pictures, a line naming each.
std::string saved_pictures(const Comparison& comparison)
{
    Destination to = next_destination();
    std::string lines;
    auto save = [&](const Image& picture, const std::string& kind, const std::string& about) {
        fs::path path = to.directory / (std::to_string(to.number) + "-" + kind + ".png");
        picture.save_png(path.string());
        lines += kind + ": " + path.string() + about + "\n";
    };
    const Image& seen = comparison.seen;
    if (!seen.empty())
        save(seen, "seen", "");
    if (!comparison.expected.empty())
        save(comparison.expected, "expected", "");
    if (!seen.empty() && !comparison.wrong_pixels.empty()) {
        // One flag per pixel, row by row, so that marking looks each pixel up directly instead of
        // searching the list: in a picture 4 wide, pixel (1, 2) is flag 2 * 4 + 1 = 9. The wrong
        // pixels must lie inside seen.
        std::vector<bool> wrong(size_t(seen.width()) * size_t(seen.height()));
        for (const Point& p : comparison.wrong_pixels)
            wrong[size_t(p.y) * size_t(seen.width()) + size_t(p.x)] = true;
        save(marked_picture(seen,
                            [&](int x, int y) {
                                // vector<bool> yields a proxy object; the cast makes the lambda
                                // return a plain bool.
                                return bool(wrong[size_t(y) * size_t(seen.width()) + size_t(x)]);
                            }),
             "difference", " (the wrong pixels red, the rest dimmed)");
    }
    return lines;
}

// What the comparison found wrong, and where its pictures are.
std::string failure_of(const Comparison& comparison)
{
    std::string text;
    if (comparison.wrong == 0 && comparison.checked == 0)
        text = comparison.seen.empty() ? "no picture was compared\n" : "no pixel was checked\n";
    else if (comparison.wrong_pixels.empty())
        text = comparison.first_wrong;
    else
        text = std::to_string(comparison.wrong) + " of " + std::to_string(comparison.checked) +
               " pixels checked are wrong" +
               (comparison.wrong > Comparison::described ? ", the first:\n" : ":\n") +
               comparison.first_wrong;
    // Failing to write a file must not hide the mismatch: the text found so far is returned with
    // the reason added.
    try {
        return text + saved_pictures(comparison);
    } catch (const std::exception& error) {
        return text + "(the pictures could not be saved: " + error.what() + ")\n";
    }
}

}  // namespace

// Having checked nothing is a failure, so a comparison that looked at no pixel can't pass
// unnoticed. A failing call writes its pictures at once, even if the caller expected the failure.
testing::AssertionResult fits(const Comparison& comparison)
{
    if (comparison.wrong == 0 && comparison.checked > 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << failure_of(comparison);
}

testing::AssertionResult same_picture(const Image& seen, const Image& expected)
{
    // Two empty pictures are equal but don't pass here; they go on to fits, which demands checked
    // pixels.
    if (seen == expected && !seen.empty())
        return testing::AssertionSuccess();
    return fits(compare_pictures(seen, expected));
}

testing::AssertionResult pixel_is(const Image& frame, Point pixel, Rgb expected)
{
    return pixel_near(frame, pixel, expected, 0);
}

testing::AssertionResult pixel_near(const Image& frame, Point pixel, Rgb expected, int steps)
{
    const Grid one = {pixel.x, pixel.y, pixel.x, pixel.y};
    // Answered before any comparison, so this failure saves no pictures.
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= frame.width() || pixel.y >= frame.height())
        return testing::AssertionFailure() << "pixel (" << pixel.x << ", " << pixel.y
                                           << ") is outside the " << testing::PrintToString(frame);
    return fits(compare_pixels(frame, one, [&](int x, int y, Rgb seen, Comparison& c) {
        c.record(x, y, colour_near(seen, expected, steps), true,
                 [&] { return describe_near(expected, steps); });
    }));
}

testing::AssertionResult eventually_fits(Program& program,
                                         const std::function<Comparison(const Image&)>& compare,
                                         const std::string& what)
{
    Comparison last;
    try {
        program.wait_for_frame(
            [&](const Image& frame) {
                last = compare(frame);
                // The same condition as in fits, but calling fits here would save pictures for
                // each frame that isn't right yet.
                return last.wrong == 0 && last.checked > 0;
            },
            what);
        return testing::AssertionSuccess();
    } catch (const std::exception& error) {
        return testing::AssertionFailure()
               << error.what() << "\nthe last picture seen: " << failure_of(last);
    }
}

testing::AssertionResult eventually_shows(Program& program, const Image& expected)
{
    Image last;
    try {
        program.wait_for_frame(
            [&](const Image& frame) {
                // Kept before the test for equality, so that after a failed wait the last frame
                // can be compared in detail, once.
                last = frame;
                return frame == expected;
            },
            "the expected " + std::to_string(expected.width()) + " by " +
                std::to_string(expected.height()) + " picture");
        return testing::AssertionSuccess();
    } catch (const std::exception& error) {
        return testing::AssertionFailure()
               << error.what()
               << "\nthe last picture seen: " << failure_of(compare_pictures(last, expected));
    }
}

Image resized_picture(Program& program, int width, int height)
{
    const std::string size = std::to_string(width) + " by " + std::to_string(height);
    program.resize(width, height);
    // Waiting for the size comes first, since the old picture may itself be settled and would
    // otherwise be taken for the new one.
    program.wait_for_frame(
        [&](const Image& frame) { return frame.width() == width && frame.height() == height; },
        "a " + size + " picture after resizing the window");
    Image settled = program.settled_frame();
    // The size is checked again because the window may change after the first frame that matched.
    // Throwing, rather than returning a result, keeps the caller from going on with a picture of
    // the wrong size.
    if (settled.width() != width || settled.height() != height)
        throw std::runtime_error("resized to " + size + ", the window settled at " +
                                 std::to_string(settled.width()) + " by " +
                                 std::to_string(settled.height()));
    return settled;
}

}  // namespace harness
