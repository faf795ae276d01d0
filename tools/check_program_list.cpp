// check_program_list LIST COPY
//
// The one check of programs.list, which the build runs whenever the list
// changes: reads LIST as the tests and tools read it
// (program_list/programs.h) and, if every line is good, writes it to COPY,
// the build tree's copy that the tests and the install read. A bad line fails the build with one
// message naming it: "LIST:LINE: what is wrong".
#include <programs.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: check_program_list LIST COPY\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::filesystem::path copy = argv[2];
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error("cannot read " + path);
        const std::string text{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
        std::istringstream list(text);
        harness::parse_program_list(list, path);
        // What was checked is what is copied, whole or not at all.
        std::filesystem::path partial = copy;
        partial += ".partial";
        std::ofstream out(partial, std::ios::binary);
        out << text;
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + partial.string());
        std::filesystem::rename(partial, copy);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
