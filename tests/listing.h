// How ./run and the installed gl-feature-demos list a program (a line of
// its name, then what it shows and its input in parentheses), and how they
// refuse an argument that names none.
#pragma once

#include <programs.h>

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
inline bool refuses(const std::string& output, const std::string& command, const std::string& name)
{
    if (output.rfind(command + ": no program named '" + name + "'. The programs are:\n", 0) != 0)
        return false;
    for (const harness::ListedProgram& program : harness::listed_programs())
        if (!lists_program(output, program))
            return false;
    return true;
}
