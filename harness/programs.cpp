/*
 * Parses the program list line by line with one regular expression, stopping at the first line
 * that does not fit, and finds entries by a linear search on their names.
 */
#include "programs.h"

#include <fstream>
#include <regex>
#include <stdexcept>

namespace harness {

// directory | "title" | what it shows | input; lines starting with # are
// comments.
std::vector<ListedProgram> read_program_list(const std::string& path)
{
    std::ifstream list(path);
    if (!list)
        throw std::runtime_error("cannot read " + path);
    // Group 2 lies inside group 1, so one path gives both directory and name. The title keeps
    // blanks inside its quotes; the last two groups must end in a non-blank, which leaves trailing
    // blanks out.
    const std::regex entry(
        R"re(^([a-z]+/([a-z]+)) *\| *"([^"]*)" *\| *([^|]*[^| ]) *\| *(.*[^ ]) *$)re");
    std::vector<ListedProgram> programs;
    std::smatch match;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (!std::regex_match(line, match, entry))
            throw std::runtime_error(path + ": malformed line: " + line);
        programs.push_back({match[1], match[2], match[3], match[4], match[5]});
    }
    return programs;
}

ListedProgram listed_program(const std::vector<ListedProgram>& programs, const std::string& name)
{
    for (const ListedProgram& program : programs)
        if (program.name == name)
            return program;
    throw std::runtime_error("no program named " + name + " in the list");
}

}  // namespace harness
