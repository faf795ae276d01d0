// What `cmake --install` puts under a prefix: the one command on the PATH,
// which lists and runs the programs kept in a directory of their own; its
// manual page; a desktop entry for each program.
#include "listing.h"
#include "shell.h"

#include <harness.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;
namespace fs = std::filesystem;

namespace {

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = make_temporary_directory("install-test");
        CommandRun install = run_command(std::string(CMAKE_COMMAND) +
                                         " --install " BUILD_DIR " --prefix " + prefix.string());
        ASSERT_EQ(install.status, 0) << install.output;
    }

    static void TearDownTestSuite() { fs::remove_all(prefix); }

    static std::string command() { return (prefix / "bin" / "gl-feature-demos").string(); }

    static fs::path desktop_entry(const std::string& name)
    {
        return prefix / "share" / "applications" / ("gl-feature-demos-" + name + ".desktop");
    }

    // The value of key in the desktop entry's lines; empty if it has none.
    static std::string entry_value(const std::string& entry, const std::string& key)
    {
        std::smatch match;
        std::regex line("(^|\n)" + key + "=([^\n]*)");
        return std::regex_search(entry, match, line) ? match[2].str() : "";
    }

    static fs::path prefix;
};

fs::path Installed::prefix;

TEST_F(Installed, OnlyTheCommandIsOnThePath)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix / "bin"))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"gl-feature-demos"});
}

TEST_F(Installed, CommandListsEveryProgramAndRefusesUnknownNames)
{
    CommandRun listing = run_command(command());
    CommandRun help = run_command(command() + " --help");
    CommandRun unknown = run_command(command() + " nosuchprogram");
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: gl-feature-demos [PROGRAM]"), std::string::npos)
        << help.output;
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("gl-feature-demos: no program named 'nosuchprogram'"),
              std::string::npos)
        << unknown.output;
    for (const ListedProgram& program : listed_programs())
        for (const CommandRun* run : {&listing, &help, &unknown})
            EXPECT_TRUE(lists_program(run->output, program)) << program.name << " in:\n"
                                                             << run->output;
}

// The entry's command runs the program from the installed tree, and it
// shows the built program's picture.
TEST_F(Installed, DesktopEntryRunsItsProgramThroughTheCommand)
{
    std::string entry = read_file(desktop_entry("maskfill"));
    std::string exec = entry_value(entry, "Exec");
    ASSERT_EQ(exec, command() + " maskfill");

    Server server;
    Image built;
    {
        Program program(server, PROGRAM_PATH);
        program.find_window(listed_program("maskfill").title);
        built = program.settled_frame();
    }
    Program installed(server, command(), {"maskfill"});
    installed.find_window(listed_program("maskfill").title);
    EXPECT_EQ(installed.settled_frame(), built);
    installed.key_escape();
    EXPECT_EQ(installed.wait_exit(), 0);
}

TEST_F(Installed, EveryProgramHasADesktopEntryWithItsGalleryPictureAsIcon)
{
    for (const ListedProgram& program : listed_programs()) {
        SCOPED_TRACE(program.name);
        fs::path path = desktop_entry(program.name);
        std::string entry = read_file(path);
        EXPECT_EQ(entry_value(entry, "Type"), "Application");
        EXPECT_EQ(entry_value(entry, "Exec"), command() + " " + program.name);
        EXPECT_EQ(entry_value(entry, "Comment"), program.shows);
        // One main category, so that the menu shows the entry once.
        EXPECT_EQ(entry_value(entry, "Categories"), "Graphics;3DGraphics;");
        std::string icon = entry_value(entry, "Icon");
        EXPECT_EQ(read_file(icon), read_file(COPY_DIR "/docs/gallery/" + program.name + ".png"))
            << icon;
        CommandRun validate = run_command("desktop-file-validate " + path.string());
        EXPECT_EQ(validate.status, 0) << validate.output;
        for (const char* kind : {"error:", "warning:", "hint:"})
            EXPECT_EQ(validate.output.find(kind), std::string::npos) << validate.output;
    }
}

// Each program's source, with the files of the project's own that it
// includes, to read where Debian keeps a package's examples; the manual
// page says where.
TEST_F(Installed, EveryProgramsSourceIsAmongTheExamplesAsTheManualPageSays)
{
    fs::path examples = prefix / "share" / "doc" / "gl-feature-demos" / "examples";
    std::set<std::string> installed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(examples))
        installed.insert(entry.path().filename());
    EXPECT_TRUE(installed.count("toolkit.h"));
    const std::regex own_header("#include \"([^\"]+)\"");
    for (const ListedProgram& program : listed_programs()) {
        std::string source = program.directory + "/" + program.name + ".cpp";
        SCOPED_TRACE(source);
        std::string text = read_file(examples / source);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text, read_file(COPY_DIR "/" + source));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), own_header);
             it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(installed.count((*it)[1].str())) << (*it)[1] << " among the examples";
    }
    fs::path page = prefix / "share" / "man" / "man6" / "gl-feature-demos.6.gz";
    CommandRun man = run_command("MANWIDTH=1000 man -l " + page.string());
    EXPECT_NE(man.output.find("FILES\n       /usr/share/doc/gl-feature-demos/examples/\n"),
              std::string::npos)
        << man.output;
}

// Rendered as man shows it, wide enough that no paragraph wraps.
TEST_F(Installed, ManualPageListsEveryProgramWithWhatItShowsAndItsInput)
{
    fs::path page = prefix / "share" / "man" / "man6" / "gl-feature-demos.6.gz";
    CommandRun man = run_command("MANWIDTH=1000 man --warnings -l " + page.string());
    ASSERT_EQ(man.status, 0) << man.output;
    EXPECT_EQ(man.output.find("warning"), std::string::npos) << man.output;
    for (const ListedProgram& program : listed_programs()) {
        std::string text = "\n       " + program.name + "\n              " + program.shows +
                           ".\n              Input: " + program.input + ".\n";
        EXPECT_NE(man.output.find(text), std::string::npos) << text << "in:\n" << man.output;
    }
}

}  // namespace
