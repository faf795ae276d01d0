// Every program, put through what a rough user or desktop does: storms of
// resizes and clicks, minimising, and the X server going away.
#include <harness.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace harness;

namespace {

struct Entry {
    std::string name;
    std::string title;
};

void PrintTo(const Entry& entry, std::ostream* out)
{
    *out << entry.name;
}

// The programs and their window titles, from the one list of programs.
std::vector<Entry> listed_programs()
{
    std::ifstream list(SOURCE_DIR "/programs.list");
    const std::regex line_pattern(R"(^[a-z]+/([a-z]+) *\| *"([^"]*)\".*)");
    std::vector<Entry> entries;
    std::smatch match;
    for (std::string line; std::getline(list, line);)
        if (std::regex_match(line, match, line_pattern))
            entries.push_back({match[1], match[2]});
    return entries;
}

// spincube redraws with a new scale at every paint, so its pictures are
// compared only while it is stopped and not repainted. It is stopped for
// every test here.
bool animated(const Entry& entry)
{
    return entry.name == "spincube";
}

class EveryProgram : public ::testing::TestWithParam<Entry> {
protected:
    std::unique_ptr<Program> start(Server& on)
    {
        auto program = std::make_unique<Program>(on, BUILD_DIR "/" + GetParam().name);
        program->find_window(GetParam().title);
        if (animated(GetParam())) {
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
        Image first = program->settled_frame();
        program->resize(width, height);
        return program->changed_frame(first);
    }

    Server server;
};

TEST_P(EveryProgram, ResizeStormEndsOnThePictureOfTheFinalSize)
{
    auto program = start(server);
    Image first = program->settled_frame();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> width(1, 2000);
    std::uniform_int_distribution<int> height(1, 1500);
    program->resize(1, 1);
    program->resize(2000, 1500);
    for (int i = 0; i < 197; ++i)
        program->resize(width(random), height(random));
    program->resize(431, 377);
    Image last = program->changed_frame(first);
    ASSERT_EQ(last.width(), 431);
    ASSERT_EQ(last.height(), 377);
    EXPECT_EQ(program->errors(), "");
    program.reset();  // one window with this title at a time
    if (!animated(GetParam())) {
        EXPECT_EQ(last, fresh_picture(431, 377));
    }
}

TEST_P(EveryProgram, MinimiseAndRestoreKeepThePictureAndMakeNoGlError)
{
    if (std::string why = server.cannot_minimise(); !why.empty())
        GTEST_SKIP() << why;
    auto program = start(server);
    Image before = program->settled_frame();
    // Each state must be seen before the next: GLFW reads the window's state
    // when it handles the change, so a quick round trip looks like none.
    program->set_iconic(true);
    Image minimised = program->changed_frame(before);  // drawn at 0 by 0
    program->set_iconic(false);
    Image after = program->changed_frame(minimised);
    EXPECT_EQ(program->errors(), "");
    if (!animated(GetParam())) {
        EXPECT_EQ(after, before);
    }
}

TEST_P(EveryProgram, UsesNoCpuAtRest)
{
    auto program = start(server);
    program->settled_frame();
    double before = program->cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the measuring interval
    ASSERT_TRUE(program->running());
    EXPECT_LT((program->cpu_seconds() - before) / 3.0, 0.01);  // under 1% of a core
}

TEST_P(EveryProgram, LosingTheDisplayEndsWithAClearMessage)
{
    auto display = std::make_unique<Server>();
    auto program = start(*display);
    display->stop();
    EXPECT_EQ(program->wait_exit(), 1);
    EXPECT_EQ(program->errors(), GetParam().name + ": lost the connection to the display\n");
}

TEST(ButtonStorm, OrbitlampAfterAThousandPressesShowsTheLightSixteenStepsOn)
{
    Server server;
    auto presses = [&](int count) {
        Program program(server, BUILD_DIR "/orbitlamp");
        program.find_window("Moving Light");
        program.move_to(250, 250);
        for (int i = 0; i < count; ++i)
            program.click(Button::left);
        Image last = program.settled_frame();
        EXPECT_EQ(program.errors(), "");
        return last;
    };
    EXPECT_EQ(presses(1000), presses(16));  // 1000 = 41 turns of 24, and 16
}

TEST(ButtonStorm, SpincubeStopsAfterAThousandPressesEndingWithTheRight)
{
    Server server;
    Program program(server, BUILD_DIR "/spincube");
    program.find_window("Double_Buffer_Animation");
    program.move_to(250, 200);
    for (int i = 0; i < 500; ++i) {
        program.click(Button::left);
        program.click(Button::right);
    }
    Image still = program.settled_frame();
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.errors(), "");
    program.click(Button::left);  // and it spins again
    Image moving = program.next_frame(still);
    EXPECT_NE(program.next_frame(moving), moving);
}

std::string test_name(const testing::TestParamInfo<Entry>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Listed, EveryProgram, testing::ValuesIn(listed_programs()), test_name);

}  // namespace
