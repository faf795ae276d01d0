// What every program and the toolkit's probe must do alike, checked one
// way wherever it is tested: each way a user ends one ends it with status
// 0, and at rest it uses no CPU. And the names of the tests run on every
// listed program.
#pragma once

#include <harness.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace harness {

// Escape, and the window's close box (under a window manager, the
// manager's own close).
struct Ending {
    const char* how;
    void (Program::*act)();
};
inline const Ending endings[] = {{"Escape", &Program::key_escape},
                                 {"the close box", &Program::close_box}};

// For each ending, a program from start (valid until start is called
// again), ended that way: it exits with status 0 and writes nothing on
// stderr. The close box is left out where cannot_close_box, what
// cannot_test(Needs::close_box) says, gives why.
inline void expect_each_ending_exits_cleanly(const std::function<Program&()>& start,
                                             const std::string& cannot_close_box = "")
{
    for (const Ending& ending : endings) {
        if (ending.act == &Program::close_box && !cannot_close_box.empty())
            continue;
        SCOPED_TRACE(ending.how);
        Program& program = start();
        (program.*ending.act)();
        EXPECT_EQ(program.wait_exit(), 0) << "the exit status; on stderr: " << program.errors();
        EXPECT_EQ(program.errors(), "");
    }
}

// Whether the program, once its picture has settled, uses under 1% of a
// core over the next three seconds.
inline testing::AssertionResult uses_no_cpu_at_rest(Program& program)
{
    const double interval = 3;  // seconds
    program.settled_frame();
    double before = program.cpu_seconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(interval));
    if (!program.running())
        return testing::AssertionFailure() << "it ended at rest: " << program.errors();
    double share = (program.cpu_seconds() - before) / interval;
    if (share < 0.01)
        return testing::AssertionSuccess();
    char used[32];
    std::snprintf(used, sizeof used, "%.1f%%", share * 100);
    return testing::AssertionFailure() << "at rest it used " << used << " of a core, not under 1%";
}

// A test of every listed program is named after the program: its name
// ends in /NAME.
inline std::string named_after_program(const testing::TestParamInfo<ListedProgram>& info)
{
    return info.param.name;
}

}  // namespace harness
