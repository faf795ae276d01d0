/*
 * Runs each listed program once up to its first frame and records what the benchmarks need to know
 * about it: its window, the buffering and depth it asked for, and what it got. A program that
 * fails, whose first flush comes from elsewhere or whose window is not the listed one stays in the
 * result with a reason in not_ready, so that reports can name it. The entries keep the order of
 * the list, and a lookup by name hands out pointers into that same vector.
 */
#include "measured_programs.h"

#include "report.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <sstream>

namespace bench {
namespace {

int hint_or(const ShimRun& run, int hint, int otherwise)
{
    auto found = run.hints.find(hint);
    return found == run.hints.end() ? otherwise : found->second;
}

std::string info_of(const ShimRun& run, const std::string& key)
{
    auto found = run.info.find(key);
    return found == run.info.end() ? "?" : found->second;
}

MeasuredProgram survey(const Shim& shim, const harness::ListedProgram& listed,
                       const std::string& build_dir)
{
    MeasuredProgram program;
    program.listed = listed;
    program.path = build_dir + "/" + listed.name;
    ShimRun run = shim.first_frame({program.path});
    // "window WIDTH HEIGHT TITLE"; the title keeps its own blanks.
    std::istringstream window(info_of(run, "window"));
    // If the run gave no window line, the "?" from info_of fails to parse: the width becomes 0 and
    // the title stays empty, which the last check below rejects.
    window >> program.width >> program.height;
    std::string title;
    std::getline(window, title);
    // Only the one blank that separates the height from the title is removed.
    if (!title.empty())
        title.erase(0, 1);
    // GLFW's defaults where the program gave no hint.
    program.double_buffered = hint_or(run, GLFW_DOUBLEBUFFER, GLFW_TRUE) != GLFW_FALSE;
    program.depth_bits = hint_or(run, GLFW_DEPTH_BITS, 24);
    program.framebuffer = info_of(run, "framebuffer");
    program.renderer = info_of(run, "renderer");
    program.gl_version = info_of(run, "gl_version");
    program.glfw_version = info_of(run, "glfw_version");
    // The first reason that applies is kept, so a failed run is reported as such and not as a
    // wrong window.
    if (!run.ok)
        program.not_ready = run.error;
    else if (!flushed_by(run, program.path))
        program.not_ready =
            "its first glFlush came from " + info_of(run, "caller") + ", not the program";
    else if (program.width <= 0 || title != listed.title)
        program.not_ready = "its window (\"" + title + "\") is not the listed one";
    return program;
}

}  // namespace

std::vector<MeasuredProgram> survey_programs(const Shim& shim,
                                             const std::vector<harness::ListedProgram>& listed,
                                             const std::string& build_dir)
{
    std::vector<MeasuredProgram> programs;
    for (const harness::ListedProgram& entry : listed) {
        MeasuredProgram program = survey(shim, entry, build_dir);
        progress(program.listed.name + ": " +
                 (program.ready()
                      ? format("%dx%d %s-buffered, depth %d asked, got %s", program.width,
                               program.height, program.double_buffered ? "double" : "single",
                               program.depth_bits, program.framebuffer.c_str())
                      : "not measured: " + program.not_ready));
        programs.push_back(std::move(program));
    }
    return programs;
}

const MeasuredProgram* find_program(const std::vector<MeasuredProgram>& programs,
                                    const std::string& name)
{
    auto found =
        std::find_if(programs.begin(), programs.end(),
                     [&](const MeasuredProgram& program) { return program.listed.name == name; });
    // Null if no name matches, otherwise the first match. The pointer is valid only while the
    // caller's vector lives and is not reallocated.
    return found == programs.end() ? nullptr : &*found;
}

}  // namespace bench
