// The collection stays whole: the source tree's program directories are
// the listed ones, the programs the collection is made of are all listed,
// every listed program has its picture, the README's table is the one the
// list gives, and ./run lists the programs. Besides the source tree's
// directories, what it reads comes from the build tree's copy (COPY_DIR),
// as the list itself does.
#include "listing.h"

#include <process.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace harness;
namespace fs = std::filesystem;

namespace {

const fs::path source_tree = SOURCE_DIR;
const fs::path copy = COPY_DIR;

// Directories of the list, such as "lighting/swatches".
std::set<std::string> listed_directories()
{
    std::set<std::string> directories;
    for (const ListedProgram& program : listed_programs())
        directories.insert(program.directory);
    return directories;
}

// Whether a directory at the top of the source tree may hold programs:
// not one of the project's own parts, nor hidden, nor a build tree.
bool may_hold_programs(const fs::directory_entry& entry)
{
    static const std::set<std::string> parts = {"toolkit",   "harness", "program_list",
                                                "tests",     "tools",   "bench",
                                                "packaging", "docs",    "cmake"};
    const std::string name = entry.path().filename();
    return entry.is_directory() && name[0] != '.' && !parts.count(name) &&
           name.rfind("build", 0) != 0 && !fs::exists(entry.path() / "CMakeCache.txt");
}

// Program directories, found by their shape: DIRECTORY/NAME holding
// NAME.cpp, in a directory that may hold programs.
std::set<std::string> program_directories()
{
    std::set<std::string> directories;
    for (const fs::directory_entry& group : fs::directory_iterator(source_tree)) {
        if (!may_hold_programs(group))
            continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(group.path())) {
            const std::string name = entry.path().filename();
            if (entry.is_directory() && fs::is_regular_file(entry.path() / (name + ".cpp")))
                directories.insert(group.path().filename().string() + "/" + name);
        }
    }
    return directories;
}

TEST(Collection, EveryProgramDirectoryIsListed)
{
    EXPECT_EQ(listed_directories(), program_directories());
}

TEST(Collection, ListsTheProgramsItIsMadeOf)
{
    std::set<std::string> listed;
    for (const ListedProgram& program : listed_programs())
        listed.insert(program.name);
    for (const char* name :
         {"swatches", "tintpair", "twinlamps", "orbitlamp", "huecube", "spincube", "hazerings",
          "stripekettle", "rampquads", "patchhill", "maskfill"})
        EXPECT_TRUE(listed.count(name)) << name << " is not in the list";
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
        EXPECT_EQ(read_file(copy / picture).substr(0, 8), png_signature) << picture;
        if (program.animated) {
            EXPECT_EQ(read_file(copy / shown_picture(program)).substr(0, 6), gif_signature)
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
    const std::string readme = read_file(copy / "README.md");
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

// Listing and refusing happen before anything is installed or built; the
// copy's launcher reads the copy's list.
const Launcher run_launcher = {shell_quoted((copy / "run").string()), "./run"};

TEST(Collection, LauncherListsEveryProgram)
{
    expect_lists_every_program(run_launcher);
}

TEST(Collection, LauncherRefusesEveryArgumentButExactlyAProgramsName)
{
    expect_refuses_all_but_a_programs_name(run_launcher);
}

}  // namespace
