// Every program's window as the list gives it: its place and client size,
// the display mode it asked for as the window system reports it, and the
// two ways to end it.
#include <chosen_display.h>
#include <harness.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program_checks.h"

using namespace harness;

namespace {

class EveryWindow : public ::testing::TestWithParam<ListedProgram> {
protected:
    // The program, once it has painted its first frame (settled, unless it
    // animates and so never settles).
    std::unique_ptr<Program> start()
    {
        auto program = std::make_unique<Program>(server, BUILD_DIR "/" + GetParam().name);
        program->find_window(GetParam().title);
        first = GetParam().animated ? program->wait_for_frame(is_painted, "a painted frame")
                                    : program->settled_frame();
        return program;
    }

    Server server;
    Image first;
};

// Without a window manager the frame has no border, so the client area
// starts at the frame's corner.
TEST_P(EveryWindow, OpensAtItsPlaceWithItsClientSize)
{
    auto program = start();
    Point origin = program->client_origin();
    EXPECT_EQ(origin.x, GetParam().x);
    EXPECT_EQ(origin.y, GetParam().y);
    EXPECT_EQ(first.width(), GetParam().width);
    EXPECT_EQ(first.height(), GetParam().height);
}

TEST_P(EveryWindow, DrawsIntoTheDisplayModeItAskedFor)
{
    auto program = start();
    std::optional<FrameBufferFormat> format = program->frame_buffer_format();
    if (!format)
        GTEST_SKIP() << "a " << display_kind() << " display cannot tell a window's frame buffer";
    EXPECT_TRUE(format->rgba);
    EXPECT_EQ(format->double_buffered, GetParam().double_buffered);
    std::vector<int> nearest = nearest_offered_depths(server, GetParam().depth_bits);
    EXPECT_NE(std::find(nearest.begin(), nearest.end(), format->depth_bits), nearest.end())
        << "asked for " << GetParam().depth_bits << " depth bits, got " << format->depth_bits
        << "; the nearest the display offers: " << testing::PrintToString(nearest);
    EXPECT_EQ(format->alpha_bits, 0);
    EXPECT_EQ(format->stencil_bits, 0);
    EXPECT_EQ(format->accumulation_bits, 0);
}

TEST_P(EveryWindow, EscapeAndTheCloseBoxEachEndItWithStatusZero)
{
    std::unique_ptr<Program> program;
    expect_each_ending_exits_cleanly([&]() -> Program& {
        program = start();
        return *program;
    });
}

INSTANTIATE_TEST_SUITE_P(Listed, EveryWindow, testing::ValuesIn(listed_programs()),
                         named_after_program);

}  // namespace
