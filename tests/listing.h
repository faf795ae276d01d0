// How ./run and the installed gl-feature-demos, which share their command
// line (tools/programs.sh), list a program (a line of its name, then what
// it shows and its input in parentheses) and refuse an argument that names
// none; and the checks of both.
#pragma once

#include "shell.h"

#include <programs.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

inline bool lists_program(const std::string& output, const harness::ListedProgram& program)
{
    const std::string start = "  " + program.name + " ";
    const std::string text = program.shows + " (" + program.input + ")";
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) != 0)
            continue;
        size_t from = line.find_first_not_of(' ', start.size());
        if (from != std::string::npos && line.substr(from) == text)
            return true;
    }
    return false;
}

// Arguments that name no program, though a shell, awk or a path lookup
// could make one of them: a program is named by exactly its listed name.
inline const std::vector<std::string> not_program_names = {"nosuchprogram",
                                                           "sw\\141tches",
                                                           "swatches ",
                                                           "Swatches",
                                                           "swatch*",
                                                           "./swatches",
                                                           "../libexec/gl-feature-demos/swatches",
                                                           "",
                                                           "swatches\nmaskfill"};

// Whether output is command's refusal of name: its line, then the list.
inline testing::AssertionResult refuses(const std::string& output, const std::string& command,
                                        const std::string& name)
{
    const std::string line = command + ": no program named '" + name + "'. The programs are:\n";
    if (output.rfind(line, 0) != 0)
        return testing::AssertionFailure() << "the refusal does not begin with the line " << line;
    for (const harness::ListedProgram& program : harness::listed_programs())
        if (!lists_program(output, program))
            return testing::AssertionFailure() << "the refusal does not list " << program.name;
    return testing::AssertionSuccess();
}

// A command that takes one program's name: the command line that runs it
// (words for sh) and the name it gives itself in its messages.
struct Launcher {
    std::string command_line;
    std::string name;
};

// With no argument and with --help (with its usage) it lists every
// program with status 0, as it does with stderr closed (as some launchers
// start programs): awk's troubles closing it at exit decide nothing.
inline void expect_lists_every_program(const Launcher& launcher)
{
    struct Case {
        const char* how;
        std::string command_line;
        bool usage;
    };
    const Case cases[] = {
        {"no argument", launcher.command_line, false},
        {"--help", launcher.command_line + " --help", true},
        {"no argument, stderr closed", "(" + launcher.command_line + " 2>&-)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CommandRun run = run_command(c.command_line);
        EXPECT_EQ(run.status, 0) << run.output;
        if (c.usage) {
            EXPECT_NE(run.output.find("Usage: " + launcher.name + " [PROGRAM]"), std::string::npos)
                << run.output;
        }
        for (const harness::ListedProgram& program : harness::listed_programs())
            EXPECT_TRUE(lists_program(run.output, program)) << program.name << " in:\n"
                                                            << run.output;
    }
}

// It refuses, with status 2, every argument but exactly a program's name,
// saying so and listing the programs, and two arguments, with its usage;
// with stderr closed the status still says why.
inline void expect_refuses_all_but_a_programs_name(const Launcher& launcher)
{
    for (const std::string& name : not_program_names) {
        SCOPED_TRACE(name);
        CommandRun refused = run_command(launcher.command_line + " " + shell_quoted(name));
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refuses(refused.output, launcher.name, name)) << refused.output;
    }
    CommandRun two = run_command(launcher.command_line + " swatches maskfill");
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.output.rfind(launcher.name + ": one PROGRAM at most, not 2 arguments\nUsage: " +
                                   launcher.name + " [PROGRAM]\n",
                               0),
              0u)
        << two.output;
    EXPECT_EQ(run_command("(" + launcher.command_line + " nosuchprogram 2>&-)").status, 2);
}
