/*
 * Turns the text of the program list into ListedProgram records, one per line of nine columns
 * separated by |. Each line is split, its columns are matched against patterns and converted, and
 * its name is checked against those already read. The first bad line ends the whole read with an
 * exception, so a caller gets a complete list or none. Lookups by name alone go through a list
 * loaded on first use and kept until the program ends.
 */
#include "programs.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace harness {
namespace {

// Strips spaces only, not tabs or carriage returns; text of nothing but spaces gives an empty
// string.
std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An empty part between two separators is kept, but nothing after a final separator adds no part:
// "a||b" gives three parts, "a|b|" two.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(trimmed(part));
    return parts;
}

// One line's columns (see the list's own header), checked one by one.
ListedProgram parse_entry(const std::vector<std::string>& columns)
{
    if (columns.size() != 9)
        throw std::runtime_error(std::to_string(columns.size()) + " columns instead of 9");
    ListedProgram program;
    std::smatch match;
    // The whole text must match, not just a piece of it. The match refers into the text rather
    // than copying it, so the text must outlive its use, and each call replaces the groups of the
    // one before.
    auto require = [&match](const std::string& text, const char* pattern, const char* what) {
        if (!std::regex_match(text, match, std::regex(pattern)))
            throw std::runtime_error("not " + std::string(what) + ": " + text);
    };
    require(columns[0], "[a-z]+/([a-z]+)", "a directory such as lighting/swatches");
    program.directory = columns[0];
    program.name = match[1];
    // Trimming stopped at the quotes, so blanks inside them stay part of the title.
    require(columns[1], "\"([^\"]*)\"", "a title in double quotes");
    program.title = match[1];
    require(columns[2], "([0-9]+)x([0-9]+)\\+([0-9]+)\\+([0-9]+)", "a window such as 500x400+0+0");
    // For 500x400+10+20 the groups give width 500, height 400, x 10 and y 20. A number too large
    // for int makes stoi throw, which parse_program_list reports with the line.
    program.width = std::stoi(match[1]);
    program.height = std::stoi(match[2]);
    program.x = std::stoi(match[3]);
    program.y = std::stoi(match[4]);
    require(columns[3], "single|double", "single or double buffers");
    program.double_buffered = columns[3] == "double";
    require(columns[4], "[0-9]+", "depth bits");
    program.depth_bits = std::stoi(columns[4]);
    require(columns[5], "-|[a-z_]+(,[a-z_]+)*", "- or libraries");
    if (columns[5] != "-")
        program.links = split(columns[5], ',');
    require(columns[6], "still|animated", "still or animated");
    program.animated = columns[6] == "animated";
    require(columns[7], ".+", "what it shows");
    program.shows = columns[7];
    require(columns[8], ".+", "its input");
    program.input = columns[8];
    return program;
}

}  // namespace

void PrintTo(const ListedProgram& program, std::ostream* out)
{
    *out << program.name;
}

// Lines starting with # are comments, and blank lines are skipped; a line
// may end in a carriage return, as in a checkout on Windows.
std::vector<ListedProgram> parse_program_list(std::istream& list, const std::string& path)
{
    std::vector<ListedProgram> programs;
    std::map<std::string, int> lines_of_names;
    int number = 0;
    for (std::string line; std::getline(list, line);) {
        ++number;
        // Must come before the blank test, since trimmed would keep the carriage return and the
        // line would not count as empty.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (trimmed(line).empty() || line[0] == '#')
            continue;
        try {
            ListedProgram program = parse_entry(split(line, '|'));
            // emplace leaves an existing entry alone, so on a repeated name first still holds the
            // earlier line's number. Directories play no part: the same name under two of them
            // clashes.
            auto [first, added] = lines_of_names.emplace(program.name, number);
            if (!added)
                throw std::runtime_error("a second program named " + program.name +
                                         " (the first is on line " + std::to_string(first->second) +
                                         ")");
            programs.push_back(program);
        } catch (const std::exception& error) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    if (programs.empty())
        throw std::runtime_error(path + ": no programs");
    return programs;
}

std::vector<ListedProgram> read_program_list(const std::string& path)
{
    std::ifstream list(path);
    if (!list)
        throw std::runtime_error("cannot read " + path);
    return parse_program_list(list, path);
}

ListedProgram listed_program(const std::vector<ListedProgram>& programs, const std::string& name)
{
    for (const ListedProgram& program : programs)
        if (program.name == name)
            return program;
    throw std::runtime_error("no program named " + name + " in the list");
}

const std::vector<ListedProgram>& listed_programs()
{
    // If reading throws, the static stays uninitialised and the next call tries again.
    static const std::vector<ListedProgram> programs = read_program_list(PROGRAM_LIST);
    return programs;
}

ListedProgram listed_program(const std::string& name)
{
    return listed_program(listed_programs(), name);
}

}  // namespace harness
