// How ./run and the installed gl-feature-demos list a program: a line of
// its name, then what it shows and its input in parentheses.
#pragma once

#include <programs.h>

#include <sstream>
#include <string>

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
