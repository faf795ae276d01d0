/*
 * Gives shell-tool tests their files, background commands and process listings. The helpers that
 * build trees run shell pipelines and check the status with ASSERT_EQ, which on failure returns
 * from that helper alone, so the calling test carries on. Started keeps one child process: ended()
 * reaps it and sets status_, which the waiting methods and the destructor rely on. Process
 * searches read /proc, and left_running() builds on them. It reaps whatever child it meets, so
 * call it once no Started still needs its status.
 */
#include "script_support.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace harness {
namespace {

namespace fs = std::filesystem;

// The processes whose directory of /proc matches, by id, with their
// command lines.
std::map<int, std::string> processes_where(const std::function<bool(const fs::path&)>& matches)
{
    std::map<int, std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only directories named wholly in digits are processes; the test comes first, so matches
        // never sees the others and stoi gets a number.
        if (name.find_first_not_of("0123456789") != std::string::npos || !matches(entry.path()))
            continue;
        std::string command = read_proc(entry.path() / "cmdline");
        // The kernel ends each argument with a null byte, so "sleep\0" "5\0" reads as "sleep 5 ".
        for (char& c : command)
            c = c == '\0' ? ' ' : c;
        found[std::stoi(name)] = command;
    }
    return found;
}

}  // namespace

const fs::path source_tree = SOURCE_DIR;

std::string quoted(const fs::path& path)
{
    return shell_quoted(path.string());
}

bool is_root()
{
    return geteuid() == 0;
}

Scratch::Scratch() : path_(make_temporary_directory(program_invocation_short_name)) {}

Scratch::~Scratch()
{
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void write_script(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << text;
    // The temporary stream above is closed by now, so the script is complete before it becomes
    // executable. The mode is set outright, whatever the umask left.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void write_refusing_apt_get(const fs::path& bin)
{
    write_script(bin / "apt-get", "echo 'apt-get: not run by the tests' >&2\nexit 1\n");
}

void copy_source_tree(const fs::path& into)
{
    fs::create_directories(into);
    const std::string from = quoted(source_tree);
    // Git supplies only the names, ended by null bytes so that odd ones survive; tar reads the
    // contents from the working tree, uncommitted edits included.
    CommandRun copied =
        run_command("git -C " + from + " ls-files -z | tar -C " + from +
                    " --null --ignore-failed-read -T - -cf - | tar -C " + quoted(into) + " -xf -");
    ASSERT_EQ(copied.status, 0) << "copying the source tree: " << copied.output;
}

void commit_tree(const fs::path& tree)
{
    // The identity is given on the command line, so the commit works where git has none
    // configured.
    CommandRun committed = run_command("cd " + quoted(tree) +
                                       " && git init -q && git add -A && git -c user.name=test -c "
                                       "user.email=test@localhost commit -qm 'the tree as it is'");
    ASSERT_EQ(committed.status, 0) << "committing the clone: " << committed.output;
}

std::string cannot_make_mount_namespace()
{
    CommandRun probe = run_command("unshare --mount true");
    return probe.status == 0 ? "" : "no mount namespace can be made here: " + probe.output;
}

std::string cannot_run_fresh_machine()
{
    if (!is_root())
        return "tools/fresh-machine needs root: it makes chroots";
    if (fs::exists("/etc/fresh-machine"))
        return "on a machine tools/fresh-machine made, where it makes none";
    return "";
}

std::string cannot_make_machines()
{
    if (std::string why = cannot_run_fresh_machine(); !why.empty())
        return why;
    if (std::string why = cannot_make_mount_namespace(); !why.empty())
        return "tools/fresh-machine runs each case in a mount namespace, and " + why;
    return "";
}

void make_stand_in_base(const fs::path& base, const std::string& bash_script,
                        const std::vector<std::string>& more_tools)
{
    std::string tools = "dash env sleep";
    for (const std::string& tool : more_tools)
        tools += " " + tool;
    const fs::path root = base.parent_path() / "stand-in";
    fs::remove_all(root);
    for (const char* directory : {"usr/bin", "usr/lib", "usr/lib64", "etc", "dev", "proc", "sys",
                                  "tmp", "root", "var/cache/apt/archives"})
        fs::create_directories(root / directory);
    // These links must exist before the libraries are copied: cp --parents then follows lib into
    // usr/lib instead of making a separate directory.
    for (const char* link : {"bin", "lib", "lib64"})
        fs::create_directory_symlink(std::string("usr/") + link, root / link);
    // From an ldd line such as "libc.so.6 => /lib/libc.so.6 (0x7f00)" grep keeps "/lib/libc.so.6".
    // A tool that is not installed fails command -v, and exit 1 carries that to the assertion.
    CommandRun made = run_command(
        "cd " + quoted(root) + " && for tool in " + tools +
        "; do"
        " path=$(command -v $tool) && cp -L \"$path\" usr/bin/ &&"
        " for library in $(ldd \"$path\" | grep -o '/[^ ]*'); do cp -L --parents \"$library\" .;"
        " done || exit 1; done && ln -s dash usr/bin/sh");
    ASSERT_EQ(made.status, 0) << made.output;
    write_script(root / "usr/bin/bash", bash_script);
    made = run_command("cd " + quoted(root) + " && tar -cf " + quoted(base) +
                       " bin lib lib64 etc dev proc sys tmp root usr var");
    ASSERT_EQ(made.status, 0) << made.output;
    fs::remove_all(root);
}

Started::Started(const std::string& command, const fs::path& output) : output_(output)
{
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the exit handlers and buffered output inherited
        // from the parent.
        _exit(127);
    }
    // Parent and child both set the group, so it exists before either goes on, whichever runs
    // first.
    setpgid(pid_, pid_);
}

Started::~Started()
{
    // An unset status_ means the child is not reaped, so its id cannot have passed to another
    // process.
    if (!status_) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string Started::output() const
{
    return read_file(output_);
}

void Started::signal(int signal)
{
    kill(pid_, signal);
}

void Started::signal_job(int signal)
{
    kill(-pid_, signal);
}

bool Started::ended()
{
    int status = 0;
    // Once reaped, the child is never waited for again. Exit 3 gives 3, death by signal 9 gives
    // 137.
    if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_.has_value();
}

bool Started::wait_for_output(const std::string& text)
{
    auto shown = [&] { return output().find(text) != std::string::npos; };
    wait_until([&] { return shown() || ended(); });
    // Looks once more, since the last output may arrive between the search and the command's end.
    return shown();
}

std::optional<int> Started::wait_exit(milliseconds deadline)
{
    wait_until([&] { return ended(); }, deadline);
    return status_;
}

std::string read_proc(const fs::path& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    // Reads to the end in pieces, because files in /proc generally report a size of zero.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(fd);
    return text;
}

std::map<int, std::string> children(int parent)
{
    return processes_where([parent](const fs::path& proc) {
        std::string stat = read_proc(proc / "stat");
        // The name may itself hold blanks and parentheses: "42 (a) b) S 7" is cut at the last one,
        // leaving "S 7", so the parent is 7.
        size_t after_name = stat.rfind(')');
        if (after_name == std::string::npos)
            return false;
        std::istringstream fields(stat.substr(after_name + 2));
        std::string state;
        int parent_of_it = 0;
        fields >> state >> parent_of_it;
        return parent_of_it == parent;
    });
}

std::map<int, std::string> processes_rooted_in(const fs::path& directory)
{
    // The closing slash on both sides keeps /tmp/ab from matching /tmp/a, while /tmp/a itself
    // still does.
    const std::string prefix = fs::weakly_canonical(directory).string() + "/";
    return processes_where([&prefix](const fs::path& proc) {
        std::error_code unreadable;
        fs::path root = fs::read_symlink(proc / "root", unreadable);
        return !unreadable && (root.string() + "/").rfind(prefix, 0) == 0;
    });
}

std::string left_running()
{
    std::map<int, std::string> left;
    wait_until([&] {
        // An ended child stays listed in /proc until reaped, so reaping has to precede the count.
        while (waitpid(-1, nullptr, WNOHANG) > 0)
            ;
        return (left = children()).empty();
    });
    // Those killed may leave children of their own, which then come here.
    std::string named;
    // Each round takes the children the last one's kills passed on; ten rounds bound the loop if
    // processes keep appearing.
    for (int round = 0; round < 10 && !left.empty(); ++round, left = children()) {
        for (const auto& [pid, command] : left) {
            named += "[" + std::to_string(pid) + "] " + command + "\n";
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    return named;
}

}  // namespace harness
