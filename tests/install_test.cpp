// What `cmake --install` puts under a prefix: the one command on the PATH,
// which lists and runs the programs kept in a directory of their own; its
// manual page; a desktop entry for each program. The prefix holds what a
// user's directory names may: blanks, quotes, a dollar sign, a backquote
// and a percent sign.
#include "listing.h"
#include "pictures.h"

#include <chosen_display.h>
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

// A desktop entry's Exec value as freedesktop.org's desktop entry format
// reads it: the string escapes undone, then the command line split into
// arguments, each whole or in double quotes (inside which a backslash
// escapes '"', '`', '$' and '\'), then "%%" made "%". The entries here
// use no other field code; one, a reserved character outside quotes or an
// unterminated quote makes the result empty.
std::vector<std::string> exec_arguments(const std::string& value)
{
    std::string line;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            line += value[i];
            continue;
        }
        char next = value[++i];
        switch (next) {
        case 's': line += ' '; break;
        case 'n': line += '\n'; break;
        case 't': line += '\t'; break;
        case 'r': line += '\r'; break;
        case '\\': line += '\\'; break;
        default: line += std::string{'\\', next};  // left to the quoting rule
        }
    }
    const std::string reserved = "\t\n\"'\\><~|&;$*?#()`";
    std::vector<std::string> arguments;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() &&
                    std::string("\"`$\\").find(line[i + 1]) != std::string::npos)
                    ++i;
                argument += line[i];
            }
            if (i == line.size())
                return {};
            ++i;
        } else {
            for (; i < line.size() && line[i] != ' '; ++i) {
                if (reserved.find(line[i]) != std::string::npos)
                    return {};
                argument += line[i];
            }
        }
        std::string expanded;
        for (size_t j = 0; j < argument.size(); ++j) {
            if (argument[j] == '%' && (j + 1 == argument.size() || argument[++j] != '%'))
                return {};
            expanded += argument[j];
        }
        arguments.push_back(expanded);
    }
    return arguments;
}

// A value of type string with its escapes undone.
std::string string_value(const std::string& value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            text += next == 's'   ? ' '
                    : next == 'n' ? '\n'
                    : next == 't' ? '\t'
                    : next == 'r' ? '\r'
                                  : next;
        } else {
            text += value[i];
        }
    }
    return text;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        top = make_temporary_directory("install-test");
        prefix = top / "a user's \"odd\" $HOME `dir` 100%";
        CommandRun install =
            run_command(std::string(CMAKE_COMMAND) + " --install " BUILD_DIR " --prefix " +
                        shell_quoted(prefix.string()));
        ASSERT_EQ(install.status, 0) << install.output;
    }

    static void TearDownTestSuite() { fs::remove_all(top); }

    static std::string command() { return (prefix / "bin" / "gl-feature-demos").string(); }

    // The command as a launcher: its path quoted for sh.
    static Launcher launcher() { return {shell_quoted(command()), "gl-feature-demos"}; }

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

    static fs::path top;     // the temporary directory holding it all
    static fs::path prefix;  // the prefix installed to
};

fs::path Installed::top;
fs::path Installed::prefix;

TEST_F(Installed, OnlyTheCommandIsOnThePath)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix / "bin"))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"gl-feature-demos"});
}

TEST_F(Installed, CommandListsEveryProgram)
{
    expect_lists_every_program(launcher());
}

TEST_F(Installed, CommandRefusesEveryArgumentButExactlyAProgramsName)
{
    expect_refuses_all_but_a_programs_name(launcher());
}

// The entry's command, parsed as desktop environments parse it, runs the
// program from the installed tree, as does the command with stderr closed,
// and each shows the built program's picture.
TEST_F(Installed, DesktopEntryAndCommandRunTheProgram)
{
    std::vector<std::string> exec =
        exec_arguments(entry_value(read_file(desktop_entry("maskfill")), "Exec"));
    ASSERT_EQ(exec, (std::vector<std::string>{command(), "maskfill"}));

    Server server;
    Image built;
    {
        Program program(server, PROGRAM_PATH);
        program.find_window(listed_program("maskfill").title);
        built = program.settled_frame();
    }
    struct Case {
        const char* how;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"desktop entry", exec},
        {"command with stderr closed", {"/bin/sh", "-c", "exec \"$0\" maskfill 2>&-", command()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Program installed(server, c.words[0], {c.words.begin() + 1, c.words.end()});
        installed.find_window(listed_program("maskfill").title);
        EXPECT_TRUE(same_picture(installed.settled_frame(), built));
        installed.key_escape();
        EXPECT_EQ(installed.wait_exit(), 0);
    }
}

TEST_F(Installed, EveryProgramHasADesktopEntryWithItsGalleryPictureAsIcon)
{
    for (const ListedProgram& program : listed_programs()) {
        SCOPED_TRACE(program.name);
        fs::path path = desktop_entry(program.name);
        std::string entry = read_file(path);
        EXPECT_EQ(entry_value(entry, "Type"), "Application");
        EXPECT_EQ(exec_arguments(entry_value(entry, "Exec")),
                  (std::vector<std::string>{command(), program.name}));
        EXPECT_EQ(entry_value(entry, "Comment"), program.shows);
        // One main category, so that the menu shows the entry once.
        EXPECT_EQ(entry_value(entry, "Categories"), "Graphics;3DGraphics;");
        std::string icon = string_value(entry_value(entry, "Icon"));
        EXPECT_EQ(read_file(icon), read_file(COPY_DIR "/docs/gallery/" + program.name + ".png"))
            << icon;
        CommandRun validate = run_command("desktop-file-validate " + shell_quoted(path.string()));
        EXPECT_EQ(validate.status, 0) << validate.output;
        for (const char* kind : {"error:", "warning:", "hint:"})
            EXPECT_EQ(validate.output.find(kind), std::string::npos) << validate.output;
    }
}

// A damaged installation: each missing piece is named in one line, with a
// status that is not success (nor sh's 127).
TEST_F(Installed, DamagedInstallationSaysWhatIsMissingInOneLine)
{
    const fs::path damaged = top / "damaged";
    const std::string data = (damaged / "share" / "gl-feature-demos").string();
    const std::string program = (damaged / "libexec" / "gl-feature-demos" / "maskfill").string();
    struct Case {
        fs::path removed;
        std::string arguments;
        std::string line;
    };
    const Case cases[] = {
        {program, "maskfill",
         "gl-feature-demos: the installation is damaged: no program " + program + "\n"},
        {data + "/programs.list", "",
         "gl-feature-demos: cannot read the list of programs, " + data + "/programs.list\n"},
        {data + "/programs.list", "maskfill",
         "gl-feature-demos: cannot read the list of programs, " + data + "/programs.list\n"},
        {data + "/programs.sh", "",
         "gl-feature-demos: the installation is damaged: cannot read " + data + "/programs.sh\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed.string() + " " + c.arguments);
        fs::remove_all(damaged);
        fs::copy(prefix, damaged, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::remove(c.removed);
        CommandRun run = run_command(shell_quoted((damaged / "bin" / "gl-feature-demos").string()) +
                                     " " + c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.line);
    }
    fs::remove_all(damaged);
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
    CommandRun man = run_command("MANWIDTH=1000 man -l " + shell_quoted(page.string()));
    EXPECT_NE(man.output.find("FILES\n       /usr/share/doc/gl-feature-demos/examples/\n"),
              std::string::npos)
        << man.output;
}

// Rendered as man shows it, wide enough that no paragraph wraps.
TEST_F(Installed, ManualPageListsEveryProgramWithWhatItShowsAndItsInput)
{
    fs::path page = prefix / "share" / "man" / "man6" / "gl-feature-demos.6.gz";
    CommandRun man = run_command("MANWIDTH=1000 man --warnings -l " + shell_quoted(page.string()));
    ASSERT_EQ(man.status, 0) << man.output;
    EXPECT_EQ(man.output.find("warning"), std::string::npos) << man.output;
    for (const ListedProgram& program : listed_programs()) {
        std::string text = "\n       " + program.name + "\n              " + program.shows +
                           ".\n              Input: " + program.input + ".\n";
        EXPECT_NE(man.output.find(text), std::string::npos) << text << "in:\n" << man.output;
    }
}

}  // namespace
