// The programs under measurement: programs.list's, each run once under the
// shim first to learn the window it opens and to check that the shim sees
// its frame.
#pragma once

#include "shim_run.h"

#include <programs.h>

#include <string>
#include <vector>

namespace bench {

struct MeasuredProgram {
    harness::ListedProgram listed;
    std::string path;
    // Why it cannot be measured (a placeholder ends without a frame); empty
    // if it can.
    std::string not_ready;
    // The window it asks GLFW for, and the framebuffer it got
    // ("double 16": buffering and depth bits).
    int width = 0;
    int height = 0;
    bool double_buffered = false;
    int depth_bits = 0;
    std::string framebuffer;
    // The GL it drew with, and the GLFW library it ran with.
    std::string renderer;
    std::string gl_version;
    std::string glfw_version;

    bool ready() const { return not_ready.empty(); }
};

// Every listed program, built in build_dir, in the list's order.
std::vector<MeasuredProgram> survey_programs(const Shim& shim,
                                             const std::vector<harness::ListedProgram>& listed,
                                             const std::string& build_dir);

// The one named name, or nullptr.
const MeasuredProgram* find_program(const std::vector<MeasuredProgram>& programs,
                                    const std::string& name);

}  // namespace bench
