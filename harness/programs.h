// The one list of programs (programs.list at the top of the source tree),
// as the tests, the tools and the benchmarks read it.
#pragma once

#include <string>
#include <vector>

namespace harness {

struct ListedProgram {
    std::string directory;  // "lighting/swatches"
    std::string name;       // "swatches"
    std::string title;      // the window's title, blanks and all
    std::string shows;      // what it shows, one sentence
    std::string input;      // its input, as the README and the launcher say it
};

// Every program of the list at path, in its order; throws if the file
// cannot be read or a line is malformed.
std::vector<ListedProgram> read_program_list(const std::string& path);

// The one named name; throws if there is none.
ListedProgram listed_program(const std::vector<ListedProgram>& programs, const std::string& name);

}  // namespace harness
