// Every program, put through what a rough user or desktop does: storms of
// resizes and clicks, minimising, starting with descriptors closed, a
// window destroyed under it, the X server going away, and a Wayland
// display named that is no longer there.
#include <chosen_display.h>
#include <harness.h>
#include <programs.h>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pictures.h"
#include "program_checks.h"

using namespace harness;

namespace {

// An animated program (spincube) redraws with a new scale at every paint,
// so its pictures are compared only while it is stopped and not
// repainted. It is stopped for every test here.
class EveryProgram : public ::testing::TestWithParam<ListedProgram> {
protected:
    // Started directly, or by sh running script with the program's path as
    // $0.
    std::unique_ptr<Program> start(Server& on, const std::string& script = "")
    {
        const std::string path = BUILD_DIR "/" + GetParam().name;
        auto program = script.empty()
                           ? std::make_unique<Program>(on, path)
                           : std::make_unique<Program>(
                                 on, "/bin/sh", std::vector<std::string>{"-c", script, path});
        program->find_window(GetParam().title);
        if (GetParam().animated) {
            program->move_to(10, 10);
            program->click(Button::right);  // stop it
            program->settled_frame();
        }
        return program;
    }

    // The picture a fresh instance shows once resized to this size.
    Image fresh_picture(int width, int height)
    {
        auto program = start(server);
        program->settled_frame();
        return resized_picture(*program, width, height);
    }

    Server server;
};

TEST_P(EveryProgram, ResizeStormEndsOnThePictureOfTheFinalSize)
{
    // spincube grows its cube at every paint, so only its size is known.
    Image expected;
    if (!GetParam().animated)
        expected = fresh_picture(431, 377);  // one window with this title at a time
    auto program = start(server);
    program->settled_frame();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> width(1, 2000);
    std::uniform_int_distribution<int> height(1, 1500);
    program->resize(1, 1);
    program->resize(2000, 1500);
    for (int i = 0; i < 197; ++i)
        program->resize(width(random), height(random));
    program->resize(431, 377);
    if (GetParam().animated) {
        program->wait_for_frame(
            [](const Image& f) { return f.width() == 431 && f.height() == 377 && is_painted(f); },
            "a whole 431 by 377 picture");
    } else {
        EXPECT_TRUE(eventually_shows(*program, expected));
    }
    EXPECT_EQ(program->errors(), "");
}

TEST_P(EveryProgram, MinimiseAndRestoreKeepThePictureAndMakeNoGlError)
{
    if (std::string why = server.cannot_test(Needs::minimising); !why.empty())
        GTEST_SKIP() << why;
    auto program = start(server);
    Image before = program->settled_frame();
    // Each state must be seen before the next: GLFW reads the window's state
    // when it handles the change, so a quick round trip looks like none.
    program->set_iconic(true);
    Image minimised = program->changed_frame(before);  // drawn at 0 by 0
    program->set_iconic(false);
    if (GetParam().animated)
        program->changed_frame(minimised);
    else
        EXPECT_TRUE(eventually_shows(*program, before));
    EXPECT_EQ(program->errors(), "");
}

TEST_P(EveryProgram, UsesNoCpuAtRest)
{
    auto program = start(server);
    EXPECT_TRUE(uses_no_cpu_at_rest(*program));
}

// As some launchers and services start programs, while the GL driver has
// warnings to write on stderr: the window still shows the program's own
// picture, and Escape ends it.
TEST_P(EveryProgram, StartsWithStandardDescriptorsClosed)
{
    if (std::string why = server.cannot_test(Needs::closed_descriptors); !why.empty())
        GTEST_SKIP() << why;
    struct Case {
        const char* how;
        const char* script;
    };
    const Case cases[] = {
        {"stderr closed, the GL driver verbose", "exec env LIBGL_DEBUG=verbose \"$0\" 2>&-"},
        {"stderr closed, the shader cache unwritable",
         "exec env XDG_CACHE_HOME=/dev/null \"$0\" 2>&-"},
        {"all three closed, the GL driver verbose",
         "exec env LIBGL_DEBUG=verbose \"$0\" <&- >&- 2>&-"},
    };
    Image expected;
    if (!GetParam().animated)
        expected = start(server)->settled_frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto program = start(server, c.script);
        Image shown = program->settled_frame();
        if (GetParam().animated)
            EXPECT_TRUE(is_painted(shown));
        else
            EXPECT_TRUE(same_picture(shown, expected));
        program->key_escape();
        EXPECT_EQ(program->wait_exit(), 0);
    }
}

TEST_P(EveryProgram, ARefusedRequestEndsWithAClearMessage)
{
    if (std::string why = server.cannot_test(Needs::destroying_window); !why.empty())
        GTEST_SKIP() << why;
    auto program = start(server);
    program->settled_frame();  // at rest: the state is the first thing it asks about
    program->destroy_window();
    EXPECT_EQ(program->wait_exit(), 1);
    EXPECT_EQ(program->errors(),
              GetParam().name + ": the X server refused X_GetProperty: BadWindow\n");
}

TEST_P(EveryProgram, LosingTheDisplayEndsWithAClearMessage)
{
    if (std::string why = server.cannot_test(Needs::losing_display); !why.empty())
        GTEST_SKIP() << why;
    auto display = std::make_unique<Server>();
    auto program = start(*display);
    display->stop();
    EXPECT_EQ(program->wait_exit(), 1);
    EXPECT_EQ(program->errors(), GetParam().name + ": lost the connection to the display\n");
}

// A Wayland display named in the environment that no compositor serves any
// more: a tmux or screen session started under Wayland and reattached from
// X11, su or sudo -E in a Wayland session. The cases run on an X server;
// the suites on Wayland have none.
class StaleWaylandName : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (display_kind() != "x11")
            GTEST_SKIP() << "the cases need an X server, which the suites on " << display_kind()
                         << " do not have";
    }
    void TearDown() override { std::filesystem::remove_all(runtime_dir); }

    // A socket file that nothing listens on: what a compositor that crashed
    // leaves in its runtime directory.
    void leave_dead_socket(const std::string& path)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path) << path;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << path << ": " << std::strerror(errno);
        close(fd);
    }

    const ListedProgram program = listed_programs().front();
    const std::string path = BUILD_DIR "/" + program.name;
    // XDG_RUNTIME_DIR where a case sets it: no compositor's socket in it.
    const std::string runtime_dir = make_temporary_directory("stale-wayland");
    const std::string dead_socket = "wayland-gone";
};

// A script for sh -c that runs the program ($0) with these variables
// changed, an empty value unsetting one, on top of its server's.
std::string run_with(const Environment& changes)
{
    std::string unset;
    std::string set;
    for (const auto& [name, value] : changes) {
        if (value.empty())
            unset += " -u " + name;
        else
            set += " " + name + "='" + value + "'";
    }
    return "exec env" + unset + set + " \"$0\"";
}

// The environment with these variables changed after it.
Environment changed(Environment environment, const Environment& changes)
{
    environment.insert(environment.end(), changes.begin(), changes.end());
    return environment;
}

TEST_F(StaleWaylandName, WithAnXServerTheProgramRunsThereSayingNothing)
{
    ASSERT_NO_FATAL_FAILURE(leave_dead_socket(runtime_dir + "/" + dead_socket));
    struct Case {
        const char* what;
        Environment environment;
    };
    const Case cases[] = {
        {"a name with no socket in XDG_RUNTIME_DIR",
         {{"WAYLAND_DISPLAY", "nosuch-0"}, {"XDG_RUNTIME_DIR", runtime_dir}}},
        {"a name, XDG_RUNTIME_DIR unset",
         {{"WAYLAND_DISPLAY", "nosuch-0"}, {"XDG_RUNTIME_DIR", ""}}},
        {"a path with no socket",
         {{"WAYLAND_DISPLAY", runtime_dir + "/nosuch-0"}, {"XDG_RUNTIME_DIR", ""}}},
        {"the socket of a compositor that is gone",
         {{"WAYLAND_DISPLAY", dead_socket}, {"XDG_RUNTIME_DIR", runtime_dir}}},
    };
    Server server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program running(server, "/bin/sh", {"-c", run_with(c.environment), path});
        running.find_window(program.title);
        running.key_escape();
        EXPECT_EQ(running.wait_exit(), 0) << "the exit status; on stderr: " << running.errors();
        EXPECT_EQ(running.errors(), "");
    }
}

TEST_F(StaleWaylandName, WithoutAnXServerOneLineNamesBoth)
{
    struct Case {
        const char* what;
        Environment environment;
    };
    const Case cases[] = {
        {"no X display named, XDG_RUNTIME_DIR unset",
         changed(no_display_environment(),
                 {{"WAYLAND_DISPLAY", "nosuch-0"}, {"XDG_RUNTIME_DIR", ""}})},
        {"an X display nobody serves, no socket in XDG_RUNTIME_DIR",
         changed(unserved_display_environment(),
                 {{"WAYLAND_DISPLAY", "nosuch-0"}, {"XDG_RUNTIME_DIR", runtime_dir}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program running(c.environment, path);
        const int status = running.wait_exit();
        const std::string errors = running.errors();
        EXPECT_EQ(status, 1) << "the exit status; on stderr: " << errors;
        const std::string start = program.name + ": cannot open the display: ";
        EXPECT_EQ(errors.compare(0, start.size(), start), 0)
            << "the line does not begin \"" << start << "\": " << errors;
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line on stderr: " << errors;
        for (const char* named : {"Wayland", "nosuch-0", "X11"})
            EXPECT_NE(errors.find(named), std::string::npos)
                << "the line does not name " << named << ": " << errors;
    }
}

TEST(ButtonStorm, OrbitlampAfterAThousandPressesShowsTheLightSixteenStepsOn)
{
    Server server;
    Image sixteen_steps;
    {
        // Each press moves the light on, so each is seen before the next.
        Program program(server, BUILD_DIR "/orbitlamp");
        program.find_window(listed_program("orbitlamp").title);
        program.move_to(250, 250);
        sixteen_steps = program.settled_frame();
        for (int i = 0; i < 16; ++i) {
            program.click(Button::left);
            sixteen_steps = program.next_frame(sixteen_steps);
        }
        sixteen_steps = program.settled_frame();
    }
    Program program(server, BUILD_DIR "/orbitlamp");
    program.find_window(listed_program("orbitlamp").title);
    program.move_to(250, 250);
    for (int i = 0; i < 1000; ++i)  // 41 turns of 24 steps, and 16
        program.click(Button::left);
    EXPECT_TRUE(eventually_shows(program, sixteen_steps));
    EXPECT_EQ(program.errors(), "");
}

// Stopped, it draws nothing until the next press; spinning, it draws one
// frame after another on its own. A left press draws one frame itself, so
// three more after it show it spins again.
TEST(ButtonStorm, SpincubeStopsAfterAThousandPressesEndingWithTheRightAndSpinsOnTheNextLeft)
{
    Server server;
    Program program(server, BUILD_DIR "/spincube");
    program.find_window(listed_program("spincube").title);
    program.move_to(250, 200);
    for (int i = 0; i < 500; ++i) {
        program.click(Button::left);
        program.click(Button::right);
    }
    Image still = program.settled_frame();
    EXPECT_EQ(program.errors(), "");
    program.click(Button::left);
    Image last = program.next_frame(still);
    int frames_on_its_own = 0;
    program.wait_for_frame(
        [&](const Image& frame) {
            if (frame != last) {
                last = frame;
                ++frames_on_its_own;
            }
            return frames_on_its_own == 3;
        },
        "three frames on its own after the one a left press draws: the cube spinning again");
}

INSTANTIATE_TEST_SUITE_P(Listed, EveryProgram, testing::ValuesIn(listed_programs()),
                         named_after_program);

}  // namespace
