// Runs a shell command line and collects what it writes, for the tests of
// the launcher, the installed tree and the package.
#pragma once

#include <sys/wait.h>
#include <cstdio>
#include <string>

struct CommandRun {
    int status;          // exit status; -1 if it did not exit
    std::string output;  // standard output and error together
};

// The word as sh reads it back exactly, whatever it holds.
inline std::string shell_quoted(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline CommandRun run_command(const std::string& command)
{
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, "cannot run " + command};
    std::string output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
