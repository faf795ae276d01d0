// The harness's browser display itself, against stand-in pages of its own
// (tests/browser_site/): what it reads of a page, and what it sends one,
// at device pixel ratios of 1 and 2. The programs' suites run against the
// web build's pages (browser.cmake).
#include <browser_display.h>
#include <harness.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pictures.h"
#include "program_checks.h"

using namespace harness;

namespace {

const Rgb red = rgb(1, 0, 0);
const Rgb green = rgb(0, 1, 0);
const Rgb blue = rgb(0, 0, 1);
const Rgb white = rgb(1, 1, 1);

// The stand-ins' canvas, in CSS pixels.
const int page_width = 160;
const int page_height = 120;

std::string title_of(const std::string& page)
{
    return "  Fixture  " + page + "  ";
}

class BrowserDisplay : public ::testing::TestWithParam<int> {
protected:
    int scale() const { return GetParam(); }

    std::unique_ptr<Program> start(const std::string& page)
    {
        auto program = std::make_unique<Program>(server, page);
        program->find_window(title_of(page));
        return program;
    }

    DisplayServer server{start_browser_display(Gl::offered, GetParam(), FIXTURE_SITE_DIR)};
};

TEST_P(BrowserDisplay, TheWindowIsTheCanvasBackingStoreBottomRowFirst)
{
    auto program = start("still");
    Image frame = program->settled_frame();
    ASSERT_EQ(frame.width(), page_width * scale());
    ASSERT_EQ(frame.height(), page_height * scale());
    const int right = frame.width() - 1;
    const int top = frame.height() - 1;
    EXPECT_TRUE(pixel_is(frame, {0, 0}, green));
    EXPECT_TRUE(pixel_is(frame, {frame.width() / 2 - 1, frame.height() / 2 - 1}, green));
    EXPECT_TRUE(pixel_is(frame, {0, frame.height() / 2}, red));
    EXPECT_TRUE(pixel_is(frame, {0, top}, red));
    EXPECT_TRUE(pixel_is(frame, {frame.width() / 2, 0}, blue));
    EXPECT_TRUE(pixel_is(frame, {right, top}, blue));
}

// The heading's text exactly: blanks collapsed, or a title cut short, name
// no window.
TEST_P(BrowserDisplay, TheTitleIsTheHeadingExactly)
{
    auto program = start("still");
    for (const std::string wrong : {"Fixture still", " Fixture  still ", "  Fixture  still"})
        EXPECT_EQ(server.display().find_window(wrong, program->pid()), 0u) << '"' << wrong << '"';
    EXPECT_NE(server.display().find_window(title_of("still"), program->pid()), 0u);
}

// A press lands inside its CSS pixel: at a ratio of 2, on one of the four
// backing-store pixels there (a mouse event's position is in whole CSS
// pixels of the viewport, where the canvas need not start on one).
TEST_P(BrowserDisplay, APressLandsInItsCssPixel)
{
    auto program = start("still");
    Image before = program->settled_frame();
    const Point press = {7, 9};  // from the top-left
    program->move_to(press.x, press.y);
    program->click(Button::left);
    Image frame = program->changed_frame(before);
    std::vector<Point> pressed;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.at(x, y) == white)
                pressed.push_back({x, frame.height() - 1 - y});
    ASSERT_EQ(pressed.size(), 1u) << "white pixels, where the press should make one";
    EXPECT_EQ(pressed[0].x / scale(), press.x) << "the press's column: " << pressed[0].x;
    EXPECT_EQ(pressed[0].y / scale(), press.y) << "the press's row from the top: " << pressed[0].y;
}

// Dragging the frame's corner handle leaves the keyboard focus where it
// was: Escape still reaches the canvas.
TEST_P(BrowserDisplay, DraggingTheCornerResizesTheBackingStore)
{
    auto program = start("still");
    program->settled_frame();
    for (auto [width, height] : {std::pair{300, 200}, std::pair{90, 70}}) {
        program->resize(width, height);
        Image frame = program->settled_frame();
        EXPECT_EQ(frame.width(), width * scale());
        EXPECT_EQ(frame.height(), height * scale());
        EXPECT_TRUE(pixel_is(frame, {0, 0}, green));
        EXPECT_TRUE(pixel_is(frame, {frame.width() - 1, frame.height() - 1}, blue));
    }
    program->key_escape();
    EXPECT_EQ(program->wait_exit(), 0) << "Escape after the drags did not end the page";
}

// The stand-in's handle stops the frame at 8 by 8 CSS pixels: a resize it
// does not take fails at once, saying what the canvas was left at.
TEST_P(BrowserDisplay, ASizeTheFrameDoesNotTakeIsNamed)
{
    auto program = start("still");
    program->settled_frame();
    try {
        program->resize(5, 5);
        ADD_FAILURE() << "the canvas took a size the stand-in's handle stops above";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("CSS pixels, not 5 by 5"), std::string::npos)
            << error.what();
    }
}

TEST_P(BrowserDisplay, EscapeEndsThePageWithStatusZero)
{
    auto program = start("still");
    program->settled_frame();
    program->key_escape();
    EXPECT_EQ(program->wait_exit(), 0) << program->errors();
    EXPECT_EQ(program->errors(), "");
}

TEST_P(BrowserDisplay, AnEndedPageGivesItsMessagesAndStatus)
{
    Program program(server, "failing");
    EXPECT_EQ(program.wait_exit(), 3);
    EXPECT_EQ(program.errors(), "failing: the first line\nfailing: the second line\n");
}

// The page's own task time: nothing at rest, even beside a page that
// draws every frame, which is seen to work.
TEST_P(BrowserDisplay, RestIsThePageDoingNothing)
{
    auto busy = start("busy");
    auto still = start("still");
    EXPECT_TRUE(uses_no_cpu_at_rest(*still));
    EXPECT_FALSE(uses_no_cpu_at_rest(*busy));
}

TEST_P(BrowserDisplay, APageTheSiteLacksIsNamed)
{
    try {
        Program program(server, "/somewhere/nosuch");
        ADD_FAILURE() << "a program with no page started";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("no page nosuch.html"), std::string::npos)
            << error.what();
    }
}

// A page that cannot run its program says why in #status alone: that is
// its message.
TEST(BrowserWithoutWebGl, APageThatCannotRunEndsWithStatusOneSayingWhy)
{
    DisplayServer server(start_browser_display(Gl::missing, 1, FIXTURE_SITE_DIR));
    Program program(server, "still");
    EXPECT_EQ(program.wait_exit(), 1);
    EXPECT_EQ(program.errors(), "This browser has no WebGL 2.\n");
}

INSTANTIATE_TEST_SUITE_P(AtRatio, BrowserDisplay, ::testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return "x" + std::to_string(info.param);
                         });

}  // namespace
