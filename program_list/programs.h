// The one list of programs (programs.list at the top of the source tree),
// as the tests, the tools and the benchmarks read it. This reader is also
// the list's one validator: the build runs it (tools/check_program_list),
// so a malformed line fails the build; the CMake and shell readers only
// split lines into columns. It needs nothing but the standard library, so
// the build's check, the tools and the tests link it (program_list) with or
// without the harness; its names are in the harness's namespace, as those
// of everything else the tests use.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace harness {

struct ListedProgram {
    std::string directory;  // "lighting/swatches"
    std::string name;       // "swatches"
    std::string title;      // the window's title, blanks and all
    // The window it asks for: the outer frame's top-left corner on the
    // screen, the client area's size, its buffering and depth buffer.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool double_buffered = false;
    int depth_bits = 0;
    std::vector<std::string> links;  // libraries besides the toolkit
    bool animated = false;           // redraws without input
    std::string shows;               // what it shows, one sentence
    std::string input;               // its input, as the README and the launcher say it
};

// A program shows as its name, as in test parameters.
void PrintTo(const ListedProgram& program, std::ostream* out);

// Every program of the list at path, in its order; throws if the file
// cannot be read, or it lists no program, or a line is malformed or names
// a program again, saying "PATH:LINE: what is wrong".
std::vector<ListedProgram> read_program_list(const std::string& path);
// The same, of a list read from the stream, named path in messages.
std::vector<ListedProgram> parse_program_list(std::istream& list, const std::string& path);

// The one named name; throws if there is none.
ListedProgram listed_program(const std::vector<ListedProgram>& programs, const std::string& name);

// The list, read once from the build tree's copy of it, which the build
// writes once it has checked the source tree's: editing the source's list
// while the tests run changes nothing for them.
const std::vector<ListedProgram>& listed_programs();
ListedProgram listed_program(const std::string& name);

}  // namespace harness
