// The Debian package cpack makes: lintian finds nothing wrong with it; it
// is named, described and depends as a Debian user expects; it ships each
// program's source as an example.
#include "shell.h"

#include <process.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using harness::listed_programs;
using harness::ListedProgram;
namespace fs = std::filesystem;

namespace {

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        directory = harness::make_temporary_directory("package-test");
        CommandRun cpack =
            run_command(std::string(CPACK_COMMAND) +
                        " --config " BUILD_DIR "/CPackConfig.cmake -B " + directory.string());
        ASSERT_EQ(cpack.status, 0) << cpack.output;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory))
            if (entry.path().extension() == ".deb")
                deb = entry.path();
        ASSERT_FALSE(deb.empty()) << "no .deb in " << directory << ":\n" << cpack.output;
    }

    static void TearDownTestSuite() { fs::remove_all(directory); }

    // A field of the package's control file.
    static std::string field(const std::string& name)
    {
        return run_command("dpkg-deb --field " + deb.string() + " " + name).output;
    }

    static fs::path directory;
    static fs::path deb;
};

fs::path Package::directory;
fs::path Package::deb;

TEST_F(Package, LintianReportsNoErrorWarningOrNote)
{
    // Notes (info and pedantic tags) that are deliberate, with the reason.
    const std::set<std::string> deliberate = {};
    CommandRun lintian = run_command("lintian --pedantic --display-info " + deb.string());
    const std::regex tag("^([EWIPXO]): [^:]+: ([a-z0-9-]+).*");
    std::smatch match;
    std::istringstream lines(lintian.output);
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_match(line, match, tag))
            continue;
        bool note = match[1] == "I" || match[1] == "P";
        EXPECT_TRUE(note && deliberate.count(match[2].str())) << line;
    }
    EXPECT_EQ(lintian.status, 0) << lintian.output;
}

TEST_F(Package, IsNamedAfterItsVersionAndArchitectureAndDependsOnWhatItLinks)
{
    std::string architecture = run_command("dpkg --print-architecture").output;
    architecture.pop_back();
    EXPECT_EQ(deb.filename(), "gl-feature-demos_1.0.0_" + architecture + ".deb");

    // Each group of alternatives, without the versions that dpkg-shlibdeps
    // works out from the libraries on this machine.
    std::string depends = field("Depends");
    std::set<std::string> groups;
    const std::regex group("([^,]+)(, |\n)");
    const std::regex version(" \\([^)]*\\)");
    for (auto it = std::sregex_iterator(depends.begin(), depends.end(), group);
         it != std::sregex_iterator(); ++it)
        groups.insert(std::regex_replace((*it)[1].str(), version, ""));
    // GLFW in either of its builds, and Mesa's GL driver, which no library
    // names because it is loaded at run time.
    for (const char* wanted :
         {"libc6", "libstdc++6", "libx11-6", "libopengl0", "libglu1-mesa | libglu1",
          "libglfw3 | libglfw3-wayland", "libgl1-mesa-dri"})
        EXPECT_TRUE(groups.count(wanted)) << wanted << " in: " << depends;
}

// The description takes the programs and what each shows from the list,
// so that it names each one whatever the list holds.
TEST_F(Package, DescriptionSaysWhatEachListedProgramShows)
{
    // Its words, however the lines are broken.
    std::string words = std::regex_replace(field("Description"), std::regex("\\s+"), " ");
    for (const ListedProgram& program : listed_programs()) {
        std::string said = " " + program.name + ": " + program.shows + ". ";
        EXPECT_NE(words.find(said), std::string::npos) << said << "in:\n" << field("Description");
    }
}

TEST_F(Package, ShipsEveryProgramsSourceAmongTheExamples)
{
    std::string contents = run_command("dpkg-deb --contents " + deb.string()).output;
    for (const ListedProgram& program : listed_programs()) {
        std::string file = " ./usr/share/doc/gl-feature-demos/examples/" + program.directory + "/" +
                           program.name + ".cpp\n";
        EXPECT_NE(contents.find(file), std::string::npos) << file << "in:\n" << contents;
    }
}

}  // namespace
