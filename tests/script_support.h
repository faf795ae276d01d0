// What the suites of the shell tools (scripts_test, fresh_machine_test)
// share: scratch directories and clones of the source tree, scripts and
// stand-ins written for a tool to run, the reasons tools/fresh-machine
// cannot run here, jobs started in the background, and the processes they
// leave behind.
#pragma once

#include "shell.h"

#include <harness.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// The source tree the suites were built from (SOURCE_DIR).
extern const std::filesystem::path source_tree;

std::string quoted(const std::filesystem::path& path);

bool is_root();

// A directory of the test's own, named after the suite, removed with all
// it holds at the end.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes a shell script at path (making its directory) that anyone may
// run: on a machine tools/fresh-machine makes, a user who is not root runs
// it too.
void write_script(const std::filesystem::path& path, const std::string& text);
// An apt-get in bin that refuses, so that no test ever installs anything
// (what the tools need is installed before the suites run).
void write_refusing_apt_get(const std::filesystem::path& bin);

// A user's clone: the source tree's tracked files as they are now.
void copy_source_tree(const std::filesystem::path& into);
// Commits everything in tree to a new git repository there, as a user's
// clone holds it (tools/fresh-machine copies what git tracks).
void commit_tree(const std::filesystem::path& tree);

// Why no mount namespace can be made here, as root (in a chroot whose root
// directory is no mount point, for one); empty where one can.
std::string cannot_make_mount_namespace();
// Why tools/fresh-machine cannot run here at all; empty where it can.
std::string cannot_run_fresh_machine();
// Why tools/fresh-machine cannot make its machines here; empty where it can.
std::string cannot_make_machines();

// A stand-in for Debian's base system as a tar at base, for
// tools/fresh-machine to make machines of: a root holding sh (dash), env,
// sleep, more_tools (such as xev, for a window) and the libraries they
// load, where bash, which ./run names, is a script of sh that runs
// bash_script. Its members come in a known order, var/ (holding apt's
// archives) last.
void make_stand_in_base(const std::filesystem::path& base, const std::string& bash_script,
                        const std::vector<std::string>& more_tools = {});

// Waits until condition holds, or deadline passes; whether it held.
template <typename Condition>
bool wait_until(Condition condition, milliseconds deadline = hang_deadline)
{
    auto end = Clock::now() + deadline;
    while (!condition()) {
        if (Clock::now() >= end)
            return condition();
        pause_briefly();
    }
    return true;
}

// A shell command line run in the background in a process group of its
// own, as a terminal runs a job, its standard output and error in a file.
// Killed with its whole job at the end where it has not ended.
class Started {
public:
    Started(const std::string& command, const std::filesystem::path& output);
    ~Started();
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    int pid() const { return pid_; }
    std::string output() const;
    void signal(int signal);
    // As a terminal's Ctrl-C does: the signal to every process of the job.
    void signal_job(int signal);

    // Whether it has ended (its status then in wait_exit's).
    bool ended();
    // Whether output has shown text before the hang deadline and while the
    // command ran.
    bool wait_for_output(const std::string& text);
    // Its status as a shell gives it (128 + N if signal N ended it), once
    // it has ended; nothing if it has not within the deadline.
    std::optional<int> wait_exit(milliseconds deadline);

private:
    std::filesystem::path output_;
    int pid_ = -1;
    std::optional<int> status_;
};

// A file of /proc; empty where its process has gone meanwhile.
std::string read_proc(const std::filesystem::path& path);

// The processes whose parent is parent (this process's: with
// PR_SET_CHILD_SUBREAPER, the orphans of those it started too), by id,
// with their command lines.
std::map<int, std::string> children(int parent = getpid());
// The processes whose root directory is in directory (on a machine made
// there), by id, with their command lines.
std::map<int, std::string> processes_rooted_in(const std::filesystem::path& directory);

// Waits until this process (a subreaper: the orphans of those it started
// are its children) has no child left, reaping those that end; at the hang
// deadline, kills those still there, and the children those leave in
// turn. Returns what they were: empty where nothing was left running.
std::string left_running();

}  // namespace harness
