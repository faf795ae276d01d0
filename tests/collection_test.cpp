// The collection stays whole: every program directory is in the list of
// programs, every listed program has its picture, the README's table is
// the one the list gives, and ./run lists the programs.
#include "listing.h"
#include "shell.h"

#include <programs.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace harness;
namespace fs = std::filesystem;

namespace {

const fs::path top = SOURCE_DIR;

std::string read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Directories of programs.list, such as "lighting/swatches".
std::set<std::string> listed_directories()
{
    std::set<std::string> directories;
    for (const ListedProgram& program : listed_programs())
        directories.insert(program.directory);
    return directories;
}

// Directories two levels down holding a source file named after them.
std::set<std::string> program_directories()
{
    std::set<std::string> directories;
    for (const char* subsystem : {"lighting", "color", "fog", "texture", "surface"})
        for (const fs::directory_entry& entry : fs::directory_iterator(top / subsystem))
            if (entry.is_directory() &&
                fs::exists(entry.path() / (entry.path().filename().string() + ".cpp")))
                directories.insert(std::string(subsystem) + "/" + entry.path().filename().string());
    return directories;
}

TEST(Collection, EveryProgramDirectoryIsListed)
{
    EXPECT_EQ(listed_directories(), program_directories());
    EXPECT_EQ(listed_programs().size(), 11u);
}

// The README shows a still program's picture and an animated one's
// animation; every program has a picture, its desktop entry's icon.
std::string shown_picture(const ListedProgram& program)
{
    return "docs/gallery/" + program.name + (program.animated ? ".gif" : ".png");
}

TEST(Collection, EveryListedProgramHasItsPicture)
{
    const std::string png_signature = "\x89PNG\r\n\x1a\n";
    const std::string gif_signature = "GIF89a";
    for (const ListedProgram& program : listed_programs()) {
        std::string picture = "docs/gallery/" + program.name + ".png";
        EXPECT_EQ(read_file(top / picture).substr(0, 8), png_signature) << picture;
        if (program.animated) {
            EXPECT_EQ(read_file(top / shown_picture(program)).substr(0, 6), gif_signature)
                << shown_picture(program);
        }
    }
}

TEST(Collection, ReadmeTableIsTheListsTable)
{
    std::string expected = "| Program | Picture | What it shows | Input |\n|---|---|---|---|\n";
    for (const ListedProgram& program : listed_programs())
        expected += "| `" + program.name + "` | <img src=\"" + shown_picture(program) +
                    "\" width=\"240\"> | " + program.shows + " | " + program.input + " |\n";
    const std::string readme = read_file(top / "README.md");
    const std::string begin = "<!-- programs -->\n";
    const std::string end = "<!-- /programs -->\n";
    size_t from = readme.find(begin);
    size_t to = readme.find(end);
    ASSERT_NE(from, std::string::npos) << "README.md has no " << begin;
    ASSERT_NE(to, std::string::npos) << "README.md has no " << end;
    ASSERT_LT(from, to);
    from += begin.size();
    EXPECT_EQ(readme.substr(from, to - from), expected)
        << "tools/gallery --table writes the list's table into README.md";
}

TEST(Collection, LauncherListsEveryProgramAndRefusesUnknownNames)
{
    // Listing and refusing happen before anything is installed or built.
    const std::string run = (top / "run").string();
    CommandRun listing = run_command(run);
    CommandRun help = run_command(run + " --help");
    CommandRun unknown = run_command(run + " nosuchprogram");
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: ./run [PROGRAM]"), std::string::npos) << help.output;
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("./run: no program named 'nosuchprogram'"), std::string::npos)
        << unknown.output;
    for (const ListedProgram& program : listed_programs())
        for (const CommandRun* command : {&listing, &help, &unknown})
            EXPECT_TRUE(lists_program(command->output, program)) << program.name << " in:\n"
                                                                 << command->output;
}

}  // namespace
