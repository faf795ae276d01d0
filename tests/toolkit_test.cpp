// The toolkit's event loop and shapes, seen through the probe program.
#include <chosen_display.h>
#include <comparison.h>
#include <harness.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pictures.h"
#include "program_checks.h"

using namespace harness;

namespace {

const char* const title = " Toolkit probe ";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

int count_starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

// The log after the first line equal to marker.
std::vector<std::string> lines_after(const std::string& text, const std::string& marker)
{
    std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == marker)
            return {lines.begin() + long(i) + 1, lines.end()};
    ADD_FAILURE() << "no line \"" << marker << "\" in:\n" << text;
    return {};
}

class ToolkitLoop : public ::testing::Test {
protected:
    void start(std::vector<std::string> args = {"events"})
    {
        probe = std::make_unique<Program>(server, PROGRAM_PATH, args);
        probe->find_window(title);
        ASSERT_TRUE(probe->wait_for_output("display"));
        probe->settled_frame();  // past the repaint the window's mapping asks for
    }

    // Marks a point in the log: a middle release is bound and logged, and
    // is handled after everything sent before it. Returns the log so far
    // once the repaint's line is whole (a line can arrive in pieces: on
    // Windows the probe's output is unbuffered).
    std::string mark()
    {
        probe->move_to(7, 9);
        probe->click(Button::middle);
        ++marks;
        auto end = Clock::now() + hang_deadline;
        while (Clock::now() < end) {
            std::string log = probe->output();
            size_t repaint = std::string::npos;
            if (count_starting(lines_of(log), "release middle 7 9") == marks)
                repaint = log.find("\ndisplay", log.rfind("release middle 7 9"));
            if (repaint != std::string::npos && log.find('\n', repaint + 1) != std::string::npos)
                return log;
            std::this_thread::sleep_for(milliseconds(10));
        }
        ADD_FAILURE() << "mark " << marks << " not seen in:\n" << probe->output();
        return probe->output();
    }

    // Sends an input and waits for the probe's line for it and the repaint.
    // A repaint the window system asked for may come in between.
    void expect_handled(const std::function<void()>& input, const std::string& line)
    {
        size_t before = probe->output().size();
        input();
        ASSERT_TRUE(probe->wait_for_output(line, before)) << probe->output();
        size_t handled = probe->output().find(line, before);
        ASSERT_TRUE(probe->wait_for_output("\ndisplay", handled));
    }

    // How the probe logs the buffers of its single-buffered window: where a
    // display cannot show a front buffer, the toolkit gives it two.
    std::string single() const
    {
        return server.cannot_test(Needs::front_buffer).empty() ? "double 0" : "double 1";
    }

    int marks = 0;
    Server server;
    std::unique_ptr<Program> probe;
};

TEST_F(ToolkitLoop, FirstReshapeHasClientSizeAndComesBeforeFirstPaint)
{
    start();
    std::vector<std::string> lines = lines_of(probe->output());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "reshape 320 240");
    EXPECT_EQ(lines[1].rfind("display", 0), 0u);
}

// Each display mode gets its buffering and, of the depths the display
// offers, the nearest: asked for exactly, for none, between two, and
// beyond the largest.
TEST_F(ToolkitLoop, DisplayModeGivesRequestedBuffersAndNearestOfferedDepth)
{
    struct Case {
        std::string buffering;
        int depth_bits;
    };
    const Case cases[] = {{"single", 0},  {"single", 16}, {"double", 16}, {"single", 32},
                          {"single", 12}, {"single", 30}, {"double", 64}};
    for (const Case& c : cases) {
        std::vector<int> nearest = nearest_offered_depths(server, c.depth_bits);
        if (nearest.empty())
            GTEST_SKIP() << "a " << display_kind() << " display cannot tell what its GL offers";
        start({"events", c.buffering, std::to_string(c.depth_bits)});
        int depth = -1;
        int double_buffered = -1;
        std::sscanf(probe->output().substr(probe->output().find("display")).c_str(),
                    "display depth %d double %d", &depth, &double_buffered);
        const std::string asked = c.buffering + " with " + std::to_string(c.depth_bits) + " bits";
        EXPECT_NE(std::find(nearest.begin(), nearest.end(), depth), nearest.end())
            << asked << " got " << depth
            << " depth bits; the nearest the display offers: " << testing::PrintToString(nearest);
        EXPECT_EQ("double " + std::to_string(double_buffered),
                  c.buffering == "double" ? "double 1" : single())
            << asked;
        probe.reset();
    }
}

// A program that has just ended leaves its window on the server for a
// moment; a stopped one keeps it. A program started then, with the same
// title, must still be driven through its own window.
TEST_F(ToolkitLoop, EachProgramIsDrivenThroughItsOwnWindowWhenTitlesAreAlike)
{
    start();
    kill(probe->pid(), SIGSTOP);
    Program other(server, PROGRAM_PATH, {"events"});
    other.find_window(title);
    ASSERT_TRUE(other.wait_for_output("display"));
    other.close_box();
    EXPECT_EQ(other.wait_exit(), 0);
    kill(probe->pid(), SIGCONT);
}

TEST_F(ToolkitLoop, ResizeReshapesThenRepaintsOnce)
{
    start();
    probe->resize(200, 150);
    ASSERT_TRUE(probe->wait_for_output("reshape 200 150\ndisplay"));
    std::vector<std::string> after = lines_after(mark(), "reshape 200 150");
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(count_starting(after, "display"), 2) << "one for the resize, one for the mark";
    EXPECT_EQ(after[1], "release middle 7 9");
}

TEST_F(ToolkitLoop, MinimiseReportsZeroSizeAndRestoreTheRealOne)
{
    if (std::string why = server.cannot_test(Needs::minimising); !why.empty())
        GTEST_SKIP() << why;
    start();
    probe->set_iconic(true);
    ASSERT_TRUE(probe->wait_for_output("reshape 0 0\ndisplay")) << probe->output();
    const size_t minimised = probe->output().find("reshape 0 0");
    probe->set_iconic(false);
    // The window system may ask for repaints while it is minimised (Wine
    // does); each is one paint at 0 by 0.
    ASSERT_TRUE(probe->wait_for_output("reshape 320 240\ndisplay", minimised)) << probe->output();
    std::vector<std::string> between = lines_after(probe->output(), "reshape 0 0");
    between.resize(
        size_t(std::find(between.begin(), between.end(), "reshape 320 240") - between.begin()));
    EXPECT_EQ(count_starting(between, "reshape"), 0) << probe->output();
    EXPECT_GE(count_starting(between, "display"), 1) << probe->output();
}

TEST_F(ToolkitLoop, MatchedMouseEventsCallHandlerThenRepaint)
{
    start();
    Program& p = *probe;
    // Positions are client pixels, y downward, where each event happened.
    expect_handled(
        [&] {
            p.move_to(40, 30);
            p.press(Button::left);
        },
        "press left 40 30\n");
    expect_handled([&] { p.move_to(60, 35); }, "move left 60 35\n");
    std::string before = mark();
    p.release(Button::left);  // not bound
    expect_handled(
        [&] {
            p.move_to(61, 36);
            p.press(Button::right);
        },
        "press right 61 36\n");
    p.release(Button::right);
    std::string log = mark().substr(before.size());
    EXPECT_EQ(count_starting(lines_of(log), "release left"), 0) << log;
    EXPECT_EQ(count_starting(lines_of(log), "move"), 0) << log;
}

TEST_F(ToolkitLoop, MoveIsReportedOnceForEachHeldButton)
{
    start();
    Program& p = *probe;
    p.move_to(20, 20);
    p.press(Button::left);
    expect_handled([&] { p.press(Button::right); }, "press right 20 20\n");
    std::string before = p.output();
    expect_handled([&] { p.move_to(25, 28); }, "move left 25 28\nmove right 25 28\n");
    p.release(Button::right);
    p.release(Button::left);
    std::string log = mark().substr(before.size());
    EXPECT_EQ(count_starting(lines_of(log), "move"), 2) << log;
}

TEST_F(ToolkitLoop, UnmatchedMouseEventsDoNothing)
{
    start();
    std::string before = mark();
    // Only the middle button's release is bound, not its press or moves;
    // a move with no button held is not reported at all.
    Program& p = *probe;
    expect_handled(
        [&] {
            p.press(Button::middle);
            p.move_to(30, 20);
            p.release(Button::middle);
        },
        "release middle 30 20\ndisplay depth 16 " + single() + "\n");
    p.move_to(50, 40);
    std::string log = mark().substr(before.size());
    EXPECT_EQ(log, "release middle 30 20\ndisplay depth 16 " + single() + "\n" +
                       "release middle 7 9\ndisplay depth 16 " + single() + "\n");
}

TEST_F(ToolkitLoop, IdleRunsWhenSetAndStopsWhenClearedFromAMouseHandler)
{
    start();
    probe->move_to(10, 10);
    probe->click(Button::left);
    ASSERT_TRUE(probe->wait_for_output("idle 3\n"));
    probe->click(Button::right);
    std::vector<std::string> after = lines_after(mark(), "press right 10 10");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(count_starting(after, "idle"), 0) << probe->output();
}

TEST_F(ToolkitLoop, IdleThatClearsItselfStopsAtOnce)
{
    start();
    probe->move_to(10, 10);
    probe->click(Button::left);
    ASSERT_TRUE(probe->wait_for_output("idle 200\nidle stops\n"));
    std::vector<std::string> after = lines_after(mark(), "idle stops");
    EXPECT_EQ(count_starting(after, "idle"), 0);
}

TEST_F(ToolkitLoop, EscapeAndTheCloseBoxEachEndItWithStatusZero)
{
    expect_each_ending_exits_cleanly([&]() -> Program& {
        start();
        return *probe;
    });
}

TEST_F(ToolkitLoop, EscapeEndsWhileIdleRuns)
{
    start();
    probe->move_to(10, 10);
    probe->click(Button::left);
    ASSERT_TRUE(probe->wait_for_output("idle 2\n"));
    probe->key_escape();
    EXPECT_EQ(probe->wait_exit(), 0);
}

TEST_F(ToolkitLoop, UsesNoCpuAtRest)
{
    start();
    EXPECT_TRUE(uses_no_cpu_at_rest(*probe));
}

// The whole window in one colour, at this size.
Image filled(int width, int height, Rgb colour)
{
    return picture_of(width, height, [&](int, int) { return colour; });
}

// Mesa's software path sizes the framebuffer from the window at the first
// GL call after a frame is presented. Here the probe's reshape draws, and
// while it runs the window is resized again; a mouse release queued behind
// the first resize then makes the toolkit talk to the server, which brings
// in the second resize within the same batch of events. Reshaping during
// that batch left its paint drawing into a framebuffer of the first size:
// a cropped picture that stayed until the next event. The probe's
// callbacks wait for the test's word, so every run takes this course.
TEST(ToolkitResize, AReshapeThatDrawsAmidResizesStillEndsOnTheWholePicture)
{
    Server server;
    if (std::string why = server.cannot_test(Needs::resizing_held_program); !why.empty())
        GTEST_SKIP() << why;
    Program probe(server, PROGRAM_PATH, {"reshape-draws"});
    probe.find_window(title);
    ASSERT_TRUE(probe.wait_for_output("reshape 320 240\n"));
    probe.send_input("go\n");
    const Rgb red = {255, 0, 0};
    ASSERT_TRUE(eventually_shows(probe, filled(320, 240, red)));

    probe.move_to(10, 10);
    probe.press(Button::middle);
    ASSERT_TRUE(probe.wait_for_output("press middle 10 10\n"));
    probe.resize(200, 150);  // both queued while the press's handler runs
    probe.release(Button::middle);
    probe.send_input("go\n");
    ASSERT_TRUE(probe.wait_for_output("reshape 200 150\n")) << probe.output();
    probe.resize(300, 250);  // while that reshape runs
    probe.send_input("go\n");
    ASSERT_TRUE(probe.wait_for_output("reshape 300 250\n")) << probe.output();
    probe.send_input("go\n");
    EXPECT_TRUE(eventually_shows(probe, filled(300, 250, red)));
    EXPECT_EQ(probe.errors(), "");
}

TEST(ToolkitErrors, NoDisplayGivesOneClearLineAndStatusOne)
{
    struct Case {
        const char* what;
        Environment environment;
    };
    const Case cases[] = {{"no display named", no_display_environment()},
                          {"a display nobody serves", unserved_display_environment()}};
    for (const Case& c : cases) {
        Program probe(c.environment, PROGRAM_PATH);
        EXPECT_EQ(probe.wait_exit(), 1) << c.what;
        std::string errors = probe.errors();
        EXPECT_EQ(lines_of(errors).size(), 1u) << errors;
        EXPECT_NE(errors.find("toolkit_probe: cannot open the display"), std::string::npos)
            << errors;
    }
}

TEST(ToolkitErrors, NoOpenGlOnTheDisplayGivesOneClearLineAndStatusOne)
{
    Server server(Gl::missing);
    Program probe(server, PROGRAM_PATH);
    EXPECT_EQ(probe.wait_exit(), 1);
    std::string errors = probe.errors();
    EXPECT_EQ(lines_of(errors).size(), 1u) << errors;
    EXPECT_NE(errors.find("toolkit_probe: cannot create an OpenGL window"), std::string::npos)
        << errors;
}

// Shapes whose faults a casual look would miss.
class ToolkitShapes : public ::testing::Test {
protected:
    Image picture(const std::string& mode)
    {
        Program probe(server, PROGRAM_PATH, {mode});
        probe.find_window(title);
        return probe.settled_frame();
    }

    static int lit_pixels(const Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.at(x, y) != Rgb{0, 0, 0};
        return count;
    }

    Server server;
};

TEST_F(ToolkitShapes, ConeHasNoBase)
{
    // Back faces are culled: from the apex side the cone's outside shows as
    // a disc; from the base side only a base disc could show.
    EXPECT_GT(lit_pixels(picture("cone-apex")), 10000);
    EXPECT_EQ(lit_pixels(picture("cone-base")), 0);
}

TEST_F(ToolkitShapes, TeapotOutsideFacesOutAndIsWoundClockwise)
{
    Image culled = picture("teapot");
    Image unculled = picture("teapot-unculled");
    // Culling the counter-clockwise faces removes only hidden surfaces.
    Comparison differing = compare_pictures(culled, unculled);
    EXPECT_GT(lit_pixels(culled), 8000);
    EXPECT_LT(differing.wrong, lit_pixels(culled) / 50) << differing.first_wrong;
    // Lit from the viewer, outward normals make the side facing the viewer
    // bright; inward ones would leave only the ambient term (0.04).
    Rgb middle = culled.at(culled.width() / 2, culled.height() / 2);
    EXPECT_GT(middle.r, 150);
}

}  // namespace
