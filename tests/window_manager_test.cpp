// Every program under a real window manager (the one HARNESS_WM names) on
// an X server, which frames its window and gives it a size of its own as
// it maps it: i3 the whole workspace of a desktop-sized screen, openbox on
// a screen smaller than every window that window shrunk to fit.
// The first picture must be the whole scene at that size, as the program
// shows it at that size on a bare X server; resizing through the manager
// must show the scene at the new size; Escape and the manager's own close
// must each end the program with status 0.
#include <chosen_display.h>
#include <harness.h>
#include <programs.h>
#include <x11_display.h>
#include <x11_window_manager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "pictures.h"
#include "program_checks.h"

using namespace harness;

namespace {

// A stacking manager shrinks only a window larger than the screen.
ScreenSize screen_for(const std::string& manager)
{
    if (manager == "openbox")
        return {640, 360};
    return {1280, 1024};
}

// spincube never holds still, so of its pictures only this is known: the
// cube, turned however far and of whatever size, centred in the window.
bool cube_centred(const Image& frame)
{
    int left = frame.width();
    int right = -1;
    int bottom = frame.height();
    int top = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.at(x, y) != Rgb{0, 0, 0}) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
    const int slack = 2;  // pixels on an edge's line go either way
    return right >= 0 && std::abs(left - (frame.width() - 1 - right)) <= slack &&
           std::abs(bottom - (frame.height() - 1 - top)) <= slack;
}

class UnderAWindowManager : public ::testing::TestWithParam<ListedProgram> {
protected:
    void SetUp() override
    {
        if (window_manager_kind().empty())
            GTEST_SKIP() << "HARNESS_WM names no window manager to run under";
        server = std::make_unique<Server>(
            start_x11_display(Gl::offered, screen_for(window_manager_kind())));
    }

    std::unique_ptr<Program> start(Server& on)
    {
        auto program = std::make_unique<Program>(on, BUILD_DIR "/" + GetParam().name);
        program->find_window(GetParam().title);
        return program;
    }

    // What the program shows at this size on an X server of its own with
    // no manager: resized there after its first picture.
    Image undisturbed_picture(int width, int height)
    {
        Server bare(start_bare_x11_display());
        auto program = start(bare);
        program->settled_frame();
        return resized_picture(*program, width, height);
    }

    // Waits for the program to show at its window's present size what it
    // shows undisturbed at that size (spincube: its cube centred).
    void expect_whole_scene(Program& program)
    {
        program.sync();
        const Image now = program.grab();
        ASSERT_FALSE(now.empty()) << "the window is not shown";
        if (GetParam().animated) {
            program.wait_for_frame(cube_centred, "the cube centred in the window");
        } else {
            EXPECT_TRUE(eventually_shows(program, undisturbed_picture(now.width(), now.height())));
        }
        EXPECT_EQ(program.errors(), "");
    }

    std::unique_ptr<Server> server;
};

TEST_P(UnderAWindowManager, FirstPictureIsTheWholeSceneAtTheSizeTheManagerGave)
{
    auto program = start(*server);
    program->sync();
    const Image first = program->grab();
    ASSERT_FALSE(first.width() == GetParam().width && first.height() == GetParam().height)
        << window_manager_kind()
        << " left the window at the size it asked for, so this shows nothing";
    expect_whole_scene(*program);
}

TEST_P(UnderAWindowManager, ResizedThroughTheManagerShowsTheWholeSceneAtTheNewSize)
{
    auto program = start(*server);
    program->sync();
    const int width = 431;  // within each manager's screen
    const int height = 301;
    program->resize(width, height);
    program->wait_for_frame(
        [&](const Image& f) { return f.width() == width && f.height() == height; },
        "a picture of the new size");
    expect_whole_scene(*program);
}

// The close box is the manager's own close (wmctrl -c).
TEST_P(UnderAWindowManager, EscapeAndTheManagersCloseEachEndItWithStatusZero)
{
    std::unique_ptr<Program> program;
    expect_each_ending_exits_cleanly([&]() -> Program& {
        program = start(*server);
        program->sync();
        return *program;
    });
}

INSTANTIATE_TEST_SUITE_P(Listed, UnderAWindowManager, testing::ValuesIn(listed_programs()),
                         named_after_program);

}  // namespace
