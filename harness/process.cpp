/*
 * Starts, feeds, reads and ends child processes with plain POSIX calls, and turns termination
 * signals into a C++ exception. The signal handler only sets a flag; read_line and pause_briefly
 * check it and throw from ordinary code, so that destructors run. end_process sleeps without that
 * check, which lets clean-up finish undisturbed. The helpers for a forked child are shared by
 * spawn_quietly and by callers that fork for themselves.
 */
#include "process.h"
#include "fail.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace harness {

namespace {

// The termination signal that has come since unwind_on_termination; 0 if
// none has, or it has been thrown.
volatile sig_atomic_t termination_signal = 0;

void note_termination(int signal)
{
    termination_signal = signal;
}

void throw_if_terminated()
{
    // The flag is cleared before the throw, so waits made while unwinding do not throw again for
    // the same signal.
    int signal = termination_signal;
    if (signal != 0) {
        termination_signal = 0;
        throw Terminated{signal};
    }
}

void sleep_briefly()
{
    std::this_thread::sleep_for(milliseconds(15));
}

}  // namespace

void end_with_parent(int parent)
{
    // The order matters: a parent that ended before prctl took effect sends no signal, and the
    // getppid check after it catches that case.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
}

std::vector<char*> argv_of(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

void apply_environment(const Environment& environment)
{
    for (const auto& [name, value] : environment) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

int spawn_quietly(const std::vector<std::string>& words, int keep_fd,
                  const Environment& environment)
{
    // argv_of needs writable strings, and its pointers lead into this copy.
    std::vector<std::string> copy = words;
    std::vector<char*> argv = argv_of(copy);
    int parent = getpid();
    int pid = fork();
    if (pid == 0) {
        end_with_parent(parent);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // This also closes null itself when it was opened above 2; a keep_fd of -1 matches
        // nothing, so 3 to 255 all go.
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keep_fd)
                close(fd);
        apply_environment(environment);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::string read_line(int fd, milliseconds deadline)
{
    std::string text;
    pollfd wait_for = {fd, POLLIN, 0};
    auto end = Clock::now() + deadline;
    // Polling in steps of 100 ms keeps the termination check frequent. A line cut short by end of
    // file or the deadline comes back as empty, not in part.
    while (text.find('\n') == std::string::npos && Clock::now() < end) {
        throw_if_terminated();
        if (poll(&wait_for, 1, 100) > 0) {
            char buffer[64];
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, size_t(got));
        }
    }
    size_t newline = text.find('\n');
    return newline == std::string::npos ? std::string() : text.substr(0, newline);
}

void append_available(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        into.append(buffer, size_t(got));
    }
}

bool end_process(int pid, milliseconds grace)
{
    kill(pid, SIGTERM);
    auto end = Clock::now() + grace;
    // A child that ended earlier but was not yet reaped is collected here at once and counts as
    // ended in time.
    while (waitpid(pid, nullptr, WNOHANG) != pid) {
        if (Clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        sleep_briefly();
    }
    return true;
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void pause_briefly()
{
    sleep_briefly();
    throw_if_terminated();
}

void unwind_on_termination()
{
    struct sigaction action = {};
    action.sa_handler = note_termination;
    // SA_RESTART resumes an interrupted read or waitpid; poll still returns early, so read_line
    // soon sees the flag.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void end_by(const Terminated& termination)
{
    // With the default action restored, raise ends the process by the signal itself; _exit is the
    // fallback, giving 143 for SIGTERM (15).
    std::signal(termination.signal, SIG_DFL);
    std::raise(termination.signal);
    _exit(128 + termination.signal);
}

std::string make_temporary_directory(const std::string& prefix)
{
    const char* tmpdir = std::getenv("TMPDIR");
    std::string parent = tmpdir && *tmpdir ? tmpdir : "/tmp";
    std::string path = parent + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in path, so path is then the real directory.
    if (!mkdtemp(path.data()))
        fail("cannot make a directory in " + parent + ": " + std::strerror(errno));
    return path;
}

void send_all(int socket, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t sent = send(socket, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        // An interrupted send is tried again from the same offset; a partial one moves done
        // forward.
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        done += size_t(sent);
    }
}

}  // namespace harness
