// Processes and waiting, as the harness, the snapshot tool and the
// benchmarks need them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace harness {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long anything may take before it counts as hung. Tests wait for
// conditions, never for a time; this only ends a wait that would not end,
// and is long enough that a machine with every core busy never reaches it.
inline constexpr milliseconds hang_deadline{60000};

// Variables to set in a program's environment; an empty value unsets one.
using Environment = std::vector<std::pair<std::string, std::string>>;

// For starting a child: argv for words (which must outlive it), and, between
// fork and exec, the environment changed as given.
std::vector<char*> argv_of(std::vector<std::string>& words);
void apply_environment(const Environment& environment);

// Between fork and exec: the child is killed when parent (the process that
// forked it, by its id from before the fork) ends, however it ends, so that
// nothing it started outlives it; if parent has ended already, the child
// ends at once.
void end_with_parent(int parent);

// Starts words[0] (looked up on PATH) with its output thrown away, keeping
// keep_fd open in it; returns its process id. It ends with this process.
int spawn_quietly(const std::vector<std::string>& words, int keep_fd = -1,
                  const Environment& environment = {});
// One line from fd without its newline; empty if none came within deadline.
std::string read_line(int fd, milliseconds deadline);
// Everything fd has to give now (it must be non-blocking), added to into.
void append_available(int fd, std::string& into);
// SIGTERM, then SIGKILL if it has not ended within grace; reaps it. True if
// it ended on the SIGTERM.
bool end_process(int pid, milliseconds grace);
std::string read_file(const std::string& path);
// Waits a moment. After unwind_on_termination, throws Terminated once one
// of its signals has come.
void pause_briefly();

// For a tool that others may end (the snapshot tool, the gallery's frame
// tools): SIGTERM, SIGINT and SIGHUP make its next wait (pause_briefly,
// read_line) throw Terminated, once, so that the destructors of its Server
// and Program end what it started as they always do; end_by then ends the
// tool by that signal, as its caller expects. end_process never throws it.
void unwind_on_termination();
struct Terminated {
    int signal;
};
[[noreturn]] void end_by(const Terminated& termination);
// Sends all of text on a connected socket. A peer that has gone (the
// browser, a client of the harness's server) ends the sending quietly,
// without SIGPIPE: whoever reads from it sees that, and says so.
void send_all(int socket, const std::string& text);
// A new empty directory PREFIX-XXXXXX in TMPDIR (/tmp if unset), for files
// of this process's own; throws if it cannot be made.
std::string make_temporary_directory(const std::string& prefix);

}  // namespace harness
