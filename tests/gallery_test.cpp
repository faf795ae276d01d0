// The gallery's animation of spincube is the same on every run, however
// busy the machine: tools/spincube_frames keeps each frame by the pose it
// shows, not by when it was seen. Two runs, one with the program, its
// server and the tool all on one core (so that frames come at other times
// and more of them pass between two looks), save the same files.
#include "shell.h"

#include <process.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace harness;
namespace fs = std::filesystem;

namespace {

// What a run saved: each file's bytes by its name.
std::map<std::string, std::string> saved(const fs::path& directory)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        files[entry.path().filename()] = read_file(entry.path());
    return files;
}

TEST(Gallery, SpincubesFramesAreTheSameOnEveryRun)
{
    const std::string title = listed_program("spincube").title;
    const fs::path frames = make_temporary_directory("gallery-test");
    const std::string command =
        std::string(SPINCUBE_FRAMES) + " " + PROGRAM_PATH + " '" + title + "' ";
    fs::create_directory(frames / "free");
    fs::create_directory(frames / "one-core");
    CommandRun free = run_command(command + (frames / "free").string());
    CommandRun one_core =
        run_command("taskset --cpu-list 0 " + command + (frames / "one-core").string());
    EXPECT_EQ(free.status, 0) << free.output;
    EXPECT_EQ(one_core.status, 0) << one_core.output;

    std::map<std::string, std::string> first = saved(frames / "free");
    std::map<std::string, std::string> second = saved(frames / "one-core");
    EXPECT_EQ(first.size(), 61u) << "60 frames and a still";
    std::vector<std::string> differing;
    for (const auto& [name, bytes] : first)
        if (second[name] != bytes)
            differing.push_back(name);
    EXPECT_EQ(differing, std::vector<std::string>{});
    EXPECT_EQ(second.size(), first.size());
    fs::remove_all(frames);
}

}  // namespace
