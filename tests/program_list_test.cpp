// programs.list has one validator, the C++ reader, which the build runs
// (tools/check_program_list) before it builds any program: a malformed line
// fails the build with one message naming it, and only a good list is
// copied for the tests and the install. The CMake and shell readers only
// split lines into columns, and split the good list as the validator reads
// it.
#include "shell.h"

#include <process.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;
namespace fs = std::filesystem;

namespace {

const fs::path copy = COPY_DIR;

// Each program's columns as the validator reads them, as the shell reader
// prints them: tab-separated, the name first and the title unquoted.
std::string columns_of(const ListedProgram& program)
{
    std::string links;
    for (const std::string& link : program.links)
        links += (links.empty() ? "" : ",") + link;
    return program.name + "\t" + program.directory + "\t" + program.title + "\t" +
           std::to_string(program.width) + "x" + std::to_string(program.height) + "+" +
           std::to_string(program.x) + "+" + std::to_string(program.y) + "\t" +
           (program.double_buffered ? "double" : "single") + "\t" +
           std::to_string(program.depth_bits) + "\t" + (links.empty() ? "-" : links) + "\t" +
           (program.animated ? "animated" : "still") + "\t" + program.shows + "\t" + program.input +
           "\n";
}

class ProgramList : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = make_temporary_directory("program-list-test");
        std::istringstream lines(read_file((copy / "programs.list").string()));
        for (std::string line; std::getline(lines, line);)
            (line.empty() || line[0] == '#' ? header : programs).push_back(line);
    }

    void TearDown() override { fs::remove_all(directory); }

    // The list with these lines in place of its programs, written to a file.
    std::string list_of(const std::vector<std::string>& lines, const std::string& end = "\n")
    {
        std::string path = directory + "/programs.list";
        std::ofstream file(path, std::ios::binary);
        for (const std::string& line : header)
            file << line << end;
        for (const std::string& line : lines)
            file << line << end;
        return path;
    }

    // The line of the list's first program with one column changed.
    std::string first_program_with(size_t column, const std::string& value)
    {
        std::vector<std::string> columns;
        std::istringstream line(programs.front());
        for (std::string part; std::getline(line, part, '|');)
            columns.push_back(part);
        columns.at(column) = " " + value + " ";
        std::string changed;
        for (size_t i = 0; i < columns.size(); ++i)
            changed += (i ? "|" : "") + columns[i];
        return changed;
    }

    // What the build's check does with the list.
    CommandRun check(const std::string& list)
    {
        return run_command(std::string(CHECK_PROGRAM_LIST) + " " + list + " " + copy_path());
    }

    std::string copy_path() const { return directory + "/copy"; }

    std::string directory;
    std::vector<std::string> header;    // the comments above the programs
    std::vector<std::string> programs;  // one line each
};

TEST_F(ProgramList, ABadLineFailsTheCheckNamingItAndIsNotCopied)
{
    struct Case {
        size_t column;
        const char* value;
        const char* wrong;
    };
    const Case cases[] = {
        {0, "Lighting/swatches", "not a directory such as lighting/swatches: Lighting/swatches"},
        {0, "swatches", "not a directory such as lighting/swatches: swatches"},
        {1, "Changing Material", "not a title in double quotes: Changing Material"},
        {2, "600x450", "not a window such as 500x400+0+0: 600x450"},
        {3, "triple", "not single or double buffers: triple"},
        {4, "abc", "not depth bits: abc"},
        {5, "color cube", "not - or libraries: color cube"},
        {6, "moving", "not still or animated: moving"},
        {7, "", "not what it shows: "},
        {8, "", "not its input: "},
        {8, "Escape | Enter", "10 columns instead of 9"},
    };
    const int line = int(header.size()) + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrong);
        std::vector<std::string> lines = programs;
        lines.front() = first_program_with(c.column, c.value);
        std::string list = list_of(lines);
        CommandRun run = check(list);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, list + ":" + std::to_string(line) + ": " + c.wrong + "\n");
        EXPECT_FALSE(fs::exists(copy_path()));
    }
}

TEST_F(ProgramList, AProgramListedTwiceOrNoneFailsTheCheck)
{
    std::vector<std::string> twice = programs;
    twice.push_back(programs.front());
    std::string list = list_of(twice);
    CommandRun run = check(list);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, list + ":" + std::to_string(header.size() + twice.size()) +
                              ": a second program named " + listed_programs().front().name +
                              " (the first is on line " + std::to_string(header.size() + 1) +
                              ")\n");

    list = list_of({});
    run = check(list);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, list + ": no programs\n");
    EXPECT_FALSE(fs::exists(copy_path()));
}

TEST_F(ProgramList, AGoodListIsCopiedAsItIs)
{
    // Blank lines and the line ends of a checkout on Windows are good too.
    std::vector<std::string> lines = programs;
    lines.insert(lines.begin() + 1, "   ");
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(std::string(end) == "\n" ? "LF" : "CRLF");
        std::string list = list_of(lines, end);
        CommandRun run = check(list);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(read_file(copy_path()), read_file(list));
        std::string read, listed;
        for (const ListedProgram& program : read_program_list(copy_path()))
            read += columns_of(program);
        for (const ListedProgram& program : listed_programs())
            listed += columns_of(program);
        EXPECT_EQ(read, listed);
    }
}

TEST_F(ProgramList, TheShellAndCMakeReadersSplitItAsTheValidatorReadsIt)
{
    std::string expected;
    for (const ListedProgram& program : listed_programs())
        expected += columns_of(program);
    const std::string list = (copy / "programs.list").string();

    CommandRun shell =
        run_command("program_list=" + list + " sh -c '. " +
                    (copy / "tools" / "programs.sh").string() + " && program_entries'");
    EXPECT_EQ(shell.status, 0);
    EXPECT_EQ(shell.output, expected);

    // The same columns from CMake's reader, the links as a list.
    std::string script = directory + "/columns.cmake";
    std::ofstream(script) << "include(" << (copy / "cmake" / "ProgramList.cmake").string()
                          << ")\nread_program_list(" << list << ")\n"
                          << R"(foreach(directory IN LISTS programs)
  get_filename_component(name ${directory} NAME)
  set(columns "${name}")
  foreach(column directory title window buffers depth links motion shows input)
    set(value "${program_${name}_${column}}")
    if(column STREQUAL links)
      string(REPLACE ";" "," value "${value}")
      if(value STREQUAL "")
        set(value -)
      endif()
    endif()
    string(APPEND columns "\t${value}")
  endforeach()
  message("${columns}")
endforeach()
)";
    CommandRun cmake = run_command(std::string(CMAKE_COMMAND) + " -P " + script);
    EXPECT_EQ(cmake.status, 0);
    EXPECT_EQ(cmake.output, expected);
}

}  // namespace
