// The collection stays whole: every program directory is in the list of
// programs, and every listed program has its picture and its README row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <cstdio>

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
    std::ifstream list(top / "programs.list");
    const std::regex entry(R"(^([a-z]+/[a-z]+) *\|.*)");
    std::set<std::string> directories;
    std::smatch match;
    for (std::string line; std::getline(list, line);)
        if (std::regex_match(line, match, entry))
            directories.insert(match[1]);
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
    EXPECT_EQ(listed_directories().size(), 11u);
}

TEST(Collection, EveryListedProgramHasAPictureAndAReadmeRow)
{
    const std::string readme = read_file(top / "README.md");
    const std::string png_signature = "\x89PNG\r\n\x1a\n";
    for (const std::string& directory : listed_directories()) {
        std::string name = fs::path(directory).filename().string();
        SCOPED_TRACE(name);
        std::string picture = "docs/gallery/" + name + ".png";
        EXPECT_EQ(read_file(top / picture).substr(0, 8), png_signature) << picture;
        std::regex row("\\n\\| `" + name + "` \\| <img src=\"" + picture + "\"[^\\n]*\\|[^\\n]*\\|[^\\n]*\\|");
        EXPECT_TRUE(std::regex_search(readme, row)) << "no README row for " << name;
    }
}

struct LauncherRun {
    int status;
    std::string output;  // standard output and error together
};

LauncherRun run_launcher(const std::string& arguments)
{
    std::string command = (top / "run").string() + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Collection, LauncherListsEveryProgramAndRefusesUnknownNames)
{
    // Listing and refusing happen before anything is installed or built.
    LauncherRun listing = run_launcher("");
    LauncherRun unknown = run_launcher("nosuchprogram");
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("No program named 'nosuchprogram'"), std::string::npos);
    for (const std::string& directory : listed_directories()) {
        std::string name = fs::path(directory).filename().string();
        std::regex line("\\n  " + name + " +[A-Z][^\\n]* \\([^\\n]*Escape\\)\\n");
        EXPECT_TRUE(std::regex_search(listing.output, line)) << name << " in:\n" << listing.output;
        EXPECT_TRUE(std::regex_search(unknown.output, line)) << name << " in:\n" << unknown.output;
    }
}

}  // namespace
