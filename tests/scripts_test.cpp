// The shell tools as users meet them: reached through a symlink or with
// CDPATH set; in a checkout that two runs share, or that has moved; with a
// TMPDIR that cannot be written; with a damaged download; interrupted; and
// what the snapshot tool, ended by a signal, and a program rebuilt while
// it runs leave. Where a tool only reads, it runs from the build tree's
// copy (COPY_DIR); where it builds or writes, from a scratch copy of the
// source tree's tracked files as they are, as in a user's clone.
#include "script_support.h"

#include <chosen_display.h>
#include <harness.h>
#include <programs.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;
namespace fs = std::filesystem;

namespace {

const fs::path copy = COPY_DIR;
const std::string png_signature = "\x89PNG\r\n\x1a\n";

// The start of a command line that runs a tool as the tests need it: with
// no display, two build jobs (the share of the machine the suite asks
// for), and an apt-get that refuses, so that no test ever installs
// anything (what the tools need is installed before the suites run).
std::string tool_environment(const Scratch& scratch)
{
    const fs::path bin = scratch / "no-apt";
    write_refusing_apt_get(bin);
    return "env -u DISPLAY -u WAYLAND_DISPLAY CMAKE_BUILD_PARALLEL_LEVEL=2 PATH=" + quoted(bin) +
           ":\"$PATH\" ";
}

// The line ./run ends with where it saved a picture of program.
std::string saved_line(const std::string& program)
{
    return "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): saved its first frame, "
           "once settled, to build/" +
           program + ".png instead of opening a window.\n";
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A run that builds has no deadline of its own: how long a build takes is
// no hang, and the suite's timeout ends one.
int wait_for_build(Started& run)
{
    std::optional<int> status;
    while (!(status = run.wait_exit(hang_deadline)))
        ;
    return *status;
}

// Each tool answers as by its own path when reached through a symlink to
// it, and with an exported CDPATH that names the directory its path starts
// from (there cd prints where it went).
TEST(Scripts, ToolsFindTheirTreeThroughASymlinkAndWithCdpathSet)
{
    Scratch scratch;
    const fs::path links = scratch / "links";
    fs::create_directories(links);
    struct Case {
        const char* how;
        std::string command;  // run from the build tree's copy
        std::string direct;   // the same, by the tool's own path
    };
    std::vector<Case> cases;
    for (const char* tool : {"run", "tools/gallery", "tools/fresh-machine", "tools/wayland.sh"}) {
        const std::string arguments = std::string(tool) == "run" ? "" : " --help";
        const fs::path link = links / fs::path(tool).filename();
        fs::create_symlink(copy / tool, link);
        const std::string direct = quoted(copy / tool) + arguments;
        cases.push_back({"through a symlink", quoted(link) + arguments, direct});
        // From the copy's parent, by a path relative to it that CDPATH finds.
        const fs::path parent = copy.parent_path();
        cases.push_back({"with CDPATH set",
                         "cd " + quoted(parent) + " && CDPATH=" + quoted(parent) +
                             " && export CDPATH && " + quoted(copy.filename() / tool) + arguments,
                         direct});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + ": " + c.command);
        CommandRun expected = run_command(c.direct);
        ASSERT_NE(expected.output.find("Usage: "), std::string::npos) << expected.output;
        CommandRun run = run_command(c.command);
        EXPECT_EQ(run.status, expected.status);
        EXPECT_EQ(run.output, expected.output);
    }
}

// tools/gallery --table rewrites README.md as a new file moved into place:
// the new file must get the old one's mode and owner (under sudo, root's
// new file would be unreadable to the checkout's owner, and git would see
// no change).
TEST(Scripts, GalleryRewritesTheReadmeKeepingItsModeAndOwner)
{
    Scratch scratch;
    const fs::path tree = scratch / "tree";
    fs::create_directories(tree);
    for (const char* part : {"README.md", "programs.list", "tools"})
        fs::copy(copy / part, tree / part, fs::copy_options::recursive);
    const fs::path readme = tree / "README.md";
    const std::string table_row = "| `maskfill` |";
    std::string text = read_file(readme);
    ASSERT_NE(text.find(table_row), std::string::npos);
    std::ofstream(readme, std::ios::binary)
        << text.replace(text.find(table_row), table_row.size(), "| `maskfil` |");
    ASSERT_EQ(chmod(readme.c_str(), 0664), 0);
    const uid_t owner = is_root() ? 65534 : geteuid();  // nobody's, as a user's checkout under sudo
    const gid_t group = is_root() ? 65534 : getegid();
    ASSERT_EQ(chown(readme.c_str(), owner, group), 0);

    CommandRun rewrite = run_command(quoted(tree / "tools/gallery") + " --table");
    EXPECT_EQ(rewrite.status, 0);
    EXPECT_EQ(
        rewrite.output,
        "README.md: rewrote the table of programs (a tracked file: see git diff README.md)\n");
    EXPECT_EQ(read_file(readme), read_file(copy / "README.md"));
    struct stat rewritten = {};
    ASSERT_EQ(stat(readme.c_str(), &rewritten), 0);
    std::ostringstream mode;
    mode << std::oct << (rewritten.st_mode & 07777);
    EXPECT_EQ(mode.str(), "664") << "README.md's mode";
    EXPECT_EQ(rewritten.st_uid, owner);
    EXPECT_EQ(rewritten.st_gid, group);
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(tree))
        files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"README.md", "programs.list", "tools"}))
        << "nothing left beside the README";
}

// The command line that runs command with TMPDIR a file system with no
// room left: a small one of its own, filled, mounted in a mount namespace
// of the command's own (which takes root).
std::string with_full_tmpdir(const fs::path& tmpdir, const std::string& command)
{
    const std::string script =
        "mount -t tmpfs -o size=8k tmpfs \"$0\" || exit 1\n"
        "head -c 1M /dev/zero >\"$0/fill\" 2>/dev/null\n"
        "TMPDIR=$0; export TMPDIR; exec sh -c \"$1\"\n";
    return "unshare --mount sh -c " + shell_quoted(script) + " " + quoted(tmpdir) + " " +
           shell_quoted(command);
}

// A TMPDIR where no file can be made or written is named in one line, and
// what the step that failed said is kept: where the tools keep nothing
// there, the build's own messages (the compiler keeps its files there)
// come before that line.
TEST(Scripts, ATemporaryDirectoryThatCannotBeWrittenIsNamedAndHidesNoError)
{
    Scratch scratch;
    const fs::path tree = scratch / "tree";
    ASSERT_NO_FATAL_FAILURE(copy_source_tree(tree));
    const fs::path missing = scratch / "missing";
    const fs::path full = scratch / "full";
    fs::create_directories(full);
    const std::string environment = tool_environment(scratch);
    struct Case {
        std::string command;
        bool full;        // a full TMPDIR (else one that does not exist)
        std::string end;  // what the output ends with
        bool whole;       // whether that is all of it
    };
    const std::string no_room = "Temporary files cannot be written in " + full.string() +
                                " (TMPDIR): No space left on device\n";
    const Case cases[] = {
        {"tools/gallery maskfill", false,
         "Temporary files cannot be written in " + missing.string() +
             " (TMPDIR): No such file or directory\n",
         true},
        {"tools/gallery maskfill", true, no_room, true},
        {"./run swatches", true, no_room + "Configuring build/ failed; see above\n", false},
    };
    const std::string no_full_tmpdir =
        !is_root() ? "a full TMPDIR is a file system mounted for the test, which takes root"
                   : cannot_make_mount_namespace();
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + (c.full ? " with a full TMPDIR" : " with a missing TMPDIR"));
        if (c.full && !no_full_tmpdir.empty()) {
            skipped = true;
            continue;
        }
        const std::string command = environment + c.command;
        CommandRun run = run_command("cd " + quoted(tree) + " && " +
                                     (c.full ? with_full_tmpdir(full, command)
                                             : "TMPDIR=" + quoted(missing) + " " + command));
        EXPECT_EQ(run.status, 1);
        if (c.whole) {
            EXPECT_EQ(run.output, c.end);
            continue;
        }
        ASSERT_TRUE(ends_with(run.output, c.end)) << run.output;
        // The compiler's own complaint, naming the file it could not write.
        const std::string before = run.output.substr(0, run.output.size() - c.end.size());
        EXPECT_NE(before.find(full.string() + "/"), std::string::npos) << run.output;
        EXPECT_NE(before.find("No space left on device"), std::string::npos) << run.output;
    }
    if (skipped)
        GTEST_SKIP() << no_full_tmpdir;
}

// The one package kept of GLFW's Wayland build.
fs::path kept_package(const fs::path& downloads)
{
    std::vector<fs::path> packages;
    for (const fs::directory_entry& entry : fs::directory_iterator(downloads))
        packages.push_back(entry.path());
    return packages.size() == 1 ? packages[0] : fs::path();
}

// tools/wayland.sh keeps GLFW's Wayland build as a downloaded package and
// an unpacked library. Either, damaged (a download cut short by a full
// disk or Ctrl-C; a copy interrupted), is made whole again, the package by
// downloading it again (from the network, as apt does), the library by
// unpacking it again from the package.
TEST(Scripts, ADamagedDownloadOfGlfwsWaylandBuildIsFetchedAgain)
{
    CommandRun offered = run_command("apt-cache show --no-all-versions libglfw3-wayland");
    if (offered.status != 0)
        GTEST_SKIP() << "apt offers no libglfw3-wayland here";
    CommandRun own_wayland =
        run_command("bash -c " + shell_quoted(". " + quoted(copy / "tools" / "wayland.sh") +
                                              " && glfw_runs_on_wayland " + quoted(MASKFILL)));
    if (own_wayland.status == 0)
        GTEST_SKIP() << "the system's GLFW runs on Wayland itself (3.4 and later): no copy of "
                        "GLFW 3.3's Wayland build is kept";
    Scratch scratch;
    const fs::path build = scratch / "build";
    const fs::path downloads = build / "wayland" / "download";
    const fs::path library = build / "wayland" / "glfw" / "libglfw.so.3";
    fs::create_directories(downloads);
    // A .deb cut short: its archive header and the start of its first member.
    std::ofstream(downloads / "libglfw3-wayland_3.3.8-1_amd64.deb", std::ios::binary)
        << "!<arch>\ndebian-binary   1658000000  0     0     100644  4         `\n2.";
    const std::string unpack =
        quoted(copy / "tools" / "wayland.sh") + " unpack-glfw " + quoted(build);
    const std::string unpacking =
        "Unpacking GLFW's Wayland build into " + build.string() + "/wayland/glfw\n";
    const std::string whole_library =
        "nm -D --defined-only " + quoted(library) + " | grep -qw glfwGetWaylandDisplay";

    CommandRun fetched = run_command(unpack);
    EXPECT_EQ(fetched.status, 0) << fetched.output;
    EXPECT_EQ(fetched.output, unpacking +
                                  (downloads / "libglfw3-wayland_3.3.8-1_amd64.deb").string() +
                                  " does not unpack (damaged, or partly downloaded): "
                                  "downloading it again\n");
    const fs::path package = kept_package(downloads);
    ASSERT_FALSE(package.empty()) << "one package kept in " << downloads;
    EXPECT_EQ(run_command("dpkg-deb --fsys-tarfile " + quoted(package) + " >/dev/null").status, 0)
        << package << " is not whole";
    EXPECT_EQ(run_command(whole_library).status, 0) << library << " is not GLFW's Wayland build";

    const fs::path file = fs::canonical(library);
    fs::resize_file(file, fs::file_size(file) / 2);
    CommandRun unpacked = run_command(unpack);
    EXPECT_EQ(unpacked.status, 0) << unpacked.output;
    EXPECT_EQ(unpacked.output, unpacking);
    EXPECT_EQ(run_command(whole_library).status, 0) << library << " is still cut short";
    EXPECT_EQ(kept_package(downloads), package);
}

// A learner starts programs from two terminals at once, and later moves
// the checkout. In one clone: three runs at once (build/ first locked
// here, so that each must wait), a rebuild with a TMPDIR that does not
// exist (which the compiler passes over), and a run after the move.
TEST(Scripts, RunsShareACheckoutAndFollowItWhenMoved)
{
    Scratch scratch;
    const fs::path clone = scratch / "clone";
    ASSERT_NO_FATAL_FAILURE(copy_source_tree(clone));
    const std::string environment = tool_environment(scratch);
    const std::string waiting =
        "Waiting for another run to finish configuring or building build/\n";

    fs::create_directories(clone / "build");
    int lock = open((clone / "build" / ".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const std::vector<std::string> names = {"swatches", "maskfill", "tintpair"};
    std::vector<std::unique_ptr<Started>> runs;
    for (const std::string& name : names)
        runs.push_back(std::make_unique<Started>(
            "cd " + quoted(clone) + " && exec " + environment + "./run " + name,
            scratch / (name + ".log")));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(runs[i]->wait_for_output(waiting))
            << "./run " << names[i] << " did not say that it waits for build/; it said:\n"
            << runs[i]->output();
    close(lock);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE("./run " + names[i] + " with two others at once");
        EXPECT_EQ(wait_for_build(*runs[i]), 0) << runs[i]->output();
        EXPECT_TRUE(ends_with(runs[i]->output(), saved_line(names[i]))) << runs[i]->output();
        EXPECT_EQ(read_file(clone / "build" / (names[i] + ".png")).substr(0, 8), png_signature);
    }

    fs::last_write_time(clone / "toolkit" / "window.cpp", fs::file_time_type::clock::now());
    CommandRun rebuilt =
        run_command("cd " + quoted(clone) + " && TMPDIR=" + quoted(scratch / "missing") + " " +
                    environment + "./run swatches");
    EXPECT_EQ(rebuilt.status, 0);
    EXPECT_EQ(rebuilt.output,
              "Building swatches snapshot\n"
              "Taking a picture of swatches on a private X server\n" +
                  saved_line("swatches"));

    const fs::path was = fs::canonical(clone);
    const fs::path moved = scratch / "moved";
    fs::rename(clone, moved);
    Started after_move("cd " + quoted(moved) + " && exec " + environment + "./run swatches",
                       scratch / "moved.log");
    EXPECT_EQ(wait_for_build(after_move), 0);
    EXPECT_EQ(after_move.output(),
              "Configuring build/ afresh (-DBUILD_TESTING=OFF -DBUILD_TOOLS=ON): it was "
              "configured for " +
                  was.string() +
                  "\nBuilding swatches snapshot\n"
                  "Taking a picture of swatches on a private X server\n" +
                  saved_line("swatches"));
}

// The children of parent whose command starts with word.
std::vector<int> children_running(int parent, const std::string& word)
{
    std::vector<int> found;
    for (const auto& [pid, command] : children(parent))
        if (command.rfind(word, 0) == 0)
            found.push_back(pid);
    return found;
}

// The value of variable in the environment process pid started with.
std::string started_with(int pid, const std::string& variable)
{
    std::istringstream environment(read_proc("/proc/" + std::to_string(pid) + "/environ"));
    for (std::string entry; std::getline(environment, entry, '\0');)
        if (entry.rfind(variable + "=", 0) == 0)
            return entry.substr(variable.size() + 1);
    return "";
}

// Which file is at path, if any: a file made there later, even one given
// the same inode number, has another change time.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    timespec changed;
};
std::optional<FileIdentity> identity_of(const fs::path& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_ctim};
}
bool same_file(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b)
{
    return a && b && a->device == b->device && a->inode == b->inode &&
           a->changed.tv_sec == b->changed.tv_sec && a->changed.tv_nsec == b->changed.tv_nsec;
}

// The snapshot tool (here on spincube, which never settles, so that it is
// still waiting) ended by a signal: by SIGTERM or SIGINT, it ends its
// program and its Xvfb as it always does (Xvfb removes its socket), then
// ends by that signal; killed outright, they end with it.
TEST(Scripts, SnapshotToolEndedBySignalLeavesNothingRunning)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Case {
        int signal;
        bool ends_them_itself;
    };
    for (const Case c : {Case{SIGTERM, true}, Case{SIGINT, true}, Case{SIGKILL, false}}) {
        SCOPED_TRACE(strsignal(c.signal));
        Scratch scratch;
        Started snapshot("exec " SNAPSHOT " " SPINCUBE " " +
                             shell_quoted(listed_program("spincube").title) + " " +
                             quoted(scratch / "spincube.png"),
                         scratch / "snapshot.log");
        // Xvfb, then the program, started and running.
        std::vector<int> program;
        wait_until([&] { return !(program = children_running(snapshot.pid(), SPINCUBE)).empty(); });
        ASSERT_EQ(program.size(), 1u) << "the snapshot tool's program did not start";
        const std::string display = started_with(program[0], "DISPLAY");
        ASSERT_EQ(display.rfind(':', 0), 0u) << "the program's DISPLAY: " << display;
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        const std::optional<FileIdentity> its_socket = identity_of(socket);
        ASSERT_TRUE(its_socket) << socket;

        snapshot.signal(c.signal);
        EXPECT_EQ(snapshot.wait_exit(hang_deadline), 128 + c.signal)
            << "the snapshot tool's status; it said: " << snapshot.output();
        EXPECT_EQ(left_running(), "") << "left running by the snapshot tool";
        // Another test's Xvfb may since have taken the display number, and
        // made a socket of its own there.
        if (c.ends_them_itself) {
            EXPECT_FALSE(same_file(identity_of(socket), its_socket))
                << socket << " is still there: Xvfb did not end as it does by itself";
        }
    }
}

// The start of a command line that runs ./check in a clone with stand-ins
// for cmake and ctest (in bin, written by the caller) before the real ones,
// TMPDIR the given directory, and the tool environment.
std::string check_environment(const Scratch& scratch, const fs::path& bin, const fs::path& tmpdir)
{
    fs::create_directories(tmpdir);
    return tool_environment(scratch) + "PATH=" + quoted(bin) +
           ":\"$PATH\" TMPDIR=" + quoted(tmpdir) + " ";
}

// What is left in directory, one name a line.
std::string entries_of(const fs::path& directory)
{
    std::string names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names += entry.path().filename().string() + "\n";
    return names;
}

// What a stand-in for a step that hangs does: as a test does, files in
// TMPDIR and a job in a session of its own (which no Ctrl-C reaches), then
// it says so in started, and waits. With ignore_term, its job ignores
// SIGTERM and SIGINT.
std::string hanging_step(const fs::path& started, bool ignore_term)
{
    return std::string("directory=$(mktemp -d) && echo kept >\"$directory/file\" || exit 1\n") +
           "setsid sh -c '" + (ignore_term ? "trap \"\" TERM INT; " : "") +
           "exec sleep 3600' &\n"
           "echo started >" +
           quoted(started) + "\nexec sleep 3600\n";
}

// ./check ended while a step runs, by Ctrl-C (SIGINT to its whole job) or
// by SIGTERM to it alone, ends with that signal, leaves nothing in TMPDIR
// and no process of the run going on: not the step's job, which left the
// run's process group, even where that ignores SIGTERM.
TEST(Scripts, CheckEndedBySignalLeavesNoProcessAndNoTemporaryFile)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Scratch scratch;
    const fs::path clone = scratch / "clone";
    ASSERT_NO_FATAL_FAILURE(copy_source_tree(clone));
    struct Case {
        const char* what;
        bool in_build;     // hangs in the build (else in the tests)
        bool ignore_term;  // the step's job ignores SIGTERM and SIGINT
        int signal;
        bool whole_job;  // the signal to the whole job, as Ctrl-C does
    };
    const Case cases[] = {
        {"Ctrl-C during the tests", false, false, SIGINT, true},
        {"SIGTERM to ./check during the tests", false, false, SIGTERM, false},
        {"SIGTERM to ./check during the build, its job ignoring SIGTERM", true, true, SIGTERM,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path bin = scratch / "stand-ins";
        const fs::path tmpdir = scratch / "tmp";
        const fs::path started = scratch / "started";
        fs::remove(started);
        const std::string hangs = hanging_step(started, c.ignore_term);
        write_script(bin / "cmake",
                     c.in_build ? "[ \"$1\" = --build ] || exit 0\n" + hangs : "exit 0\n");
        write_script(bin / "ctest", c.in_build ? "exit 0\n" : hangs);
        Started check("cd " + quoted(clone) + " && exec " +
                          check_environment(scratch, bin, tmpdir) + "./check x11",
                      scratch / "check.log");
        wait_until([&] { return fs::exists(started) || check.ended(); });
        // Ended however far it came, so that nothing is left where it never
        // came so far.
        EXPECT_TRUE(fs::exists(started)) << "the step never started; ./check said:\n"
                                         << check.output();
        if (c.whole_job)
            check.signal_job(c.signal);
        else
            check.signal(c.signal);
        EXPECT_EQ(check.wait_exit(hang_deadline), 128 + c.signal) << "./check's status; it said:\n"
                                                                  << check.output();
        EXPECT_EQ(left_running(), "") << "left running by ./check";
        EXPECT_EQ(entries_of(tmpdir), "") << "left in TMPDIR by ./check";
        fs::remove_all(tmpdir);
    }
}

// What ./check says of the suites it ran, with stand-ins that pass: each
// suite once, however often it is named; where tools/fresh-machine can make
// no machine here (status 77, one line saying why), that line once, the
// suite not run, and a failure only where it was asked for by name; and a
// report that cannot be written fails in one line.
TEST(Scripts, CheckReportsEachSuiteOnceAndWhatItCouldNotRun)
{
    Scratch scratch;
    const fs::path clone = scratch / "clone";
    ASSERT_NO_FATAL_FAILURE(copy_source_tree(clone));
    const fs::path bin = scratch / "stand-ins";
    write_script(bin / "cmake", "exit 0\n");
    write_script(bin / "ctest", "echo '100% tests passed, 0 tests failed out of 1'; exit 0\n");
    // Every suite's build and tests pass at once: its stand-ins, the
    // Windows build, the web build and GLFW's Wayland build there already.
    write_script(clone / "tools" / "windows.sh", "build_windows() { :; }\n");
    write_script(clone / "tools" / "web.sh", "build_web() { :; }\n");
    write_script(clone / "tools" / "wayland.sh", "provide_wayland_glfw() { :; }\n");
    const std::string no_machine =
        "tools/fresh-machine: no mount namespace can be made here (unshare: Operation not "
        "permitted)";
    write_script(clone / "tools" / "fresh-machine",
                 "echo " + shell_quoted(no_machine) + " >&2\nexit 77\n");
    struct Case {
        const char* arguments;
        const char* output;  // where standard output goes, as a redirection
        bool as_root;        // ./check runs tools/fresh-machine only as root
        int status;
        std::string end;   // what the output ends with
        std::string once;  // what it says exactly once
    };
    const Case cases[] = {
        {"x11 x11", "", false, 0, "Every suite passed: x11.\n", "== the tests on X11"},
        {"x11", ">&-", false, 2,
         "./check: standard output is closed: send it to a terminal, a file or /dev/null\n", ""},
        {"x11", ">/dev/full", false, 1,
         "./check: its report could not be written to standard output: No space left on "
         "device\n",
         ""},
        {"", "", true, 0,
         "Not run: the fresh-machine suite: " + no_machine +
             "\nEvery suite passed: x11 window-managers wayland softpipe wine web sanitizers.\n",
         no_machine},
        {"fresh-machine", "", true, 1, "Failed: the fresh-machine suite: " + no_machine + "\n",
         no_machine},
    };
    const fs::path tmpdir = scratch / "tmp";
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("./check ") + c.arguments + " " + c.output);
        if (c.as_root && !is_root()) {
            skipped = true;
            continue;
        }
        CommandRun run =
            run_command("(cd " + quoted(clone) + " && " + check_environment(scratch, bin, tmpdir) +
                        "./check " + c.arguments + " " + c.output + ")");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(ends_with(run.output, c.end)) << run.output;
        if (!c.once.empty()) {
            size_t first = run.output.find(c.once);
            EXPECT_NE(first, std::string::npos) << run.output;
            EXPECT_EQ(run.output.find(c.once, first + 1), std::string::npos)
                << "said more than once:\n"
                << run.output;
        }
        EXPECT_EQ(entries_of(tmpdir), "") << "left in TMPDIR by ./check";
    }
    if (skipped)
        GTEST_SKIP() << "./check runs tools/fresh-machine only as root";
}

// The tracked C++ files are as clang-format 19, the one version the tree
// is formatted with, formats them (tools/format --check lists any that
// are not).
TEST(Scripts, TrackedCxxFilesAreFormattedByTheOneClangFormat)
{
    if (run_command("command -v clang-format-19").status != 0)
        GTEST_SKIP() << "clang-format-19 is not installed (tools/format installs it)";
    if (!fs::exists(source_tree / ".git"))
        GTEST_SKIP() << "the source tree is no git checkout: no file is tracked";
    CommandRun check = run_command(quoted(source_tree / "tools" / "format") + " --check");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "");
}

// A rebuild replaces a running program's file (the linker writes a new one
// in its place), and the kernel then names its executable "PATH (deleted)";
// its messages still name it plainly.
TEST(Scripts, ProgramRebuiltWhileItRunsNamesItselfPlainly)
{
    Scratch scratch;
    const fs::path program = scratch / "maskfill";
    fs::copy_file(MASKFILL, program);
    Server server;
    Program running(server, program.string());
    running.find_window(listed_program("maskfill").title);
    fs::copy_file(MASKFILL, scratch / "maskfill.new");
    fs::rename(scratch / "maskfill.new", program);
    server.stop();
    EXPECT_EQ(running.wait_exit(), 1);
    EXPECT_EQ(running.errors(), "maskfill: lost the connection to the display\n");
}

// tools/fresh-machine's own work, on machines made from a stand-in base
// (its cases' results are the real machines' business): Ctrl-C during a
// case ends it, with Ctrl-C's status, and the display case ends and is
// cleaned up, by the tree's own path and through a symlink to it. Either
// way nothing is left: no process in a machine, no machine, nothing else
// it started.
TEST(Scripts, FreshMachineEndsItsCasesByAnyPathAndOnCtrlC)
{
    if (std::string why = cannot_make_machines(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Scratch scratch;
    const fs::path tree = scratch / "tree";
    ASSERT_NO_FATAL_FAILURE(copy_source_tree(tree));
    ASSERT_NO_FATAL_FAILURE(commit_tree(tree));
    const fs::path link = scratch / "link";
    fs::create_directory_symlink(tree, link);
    const fs::path work = tree / "build" / "fresh-machine" / "debian-12";
    fs::create_directories(work);
    const std::string title = listed_program("swatches").title;
    const std::string environment = tool_environment(scratch);

    struct Case {
        const char* what;
        fs::path top;
        std::string bash;  // what ./run does on the machines
        bool interrupted;  // by Ctrl-C while ./run runs without a display
    };
    const Case cases[] = {
        {"Ctrl-C during a case", tree, "exec sleep infinity\n", true},
        {"Ctrl-C during a case, through a symlink", link, "exec sleep infinity\n", true},
        {"the display case, through a symlink", link,
         "[ -z \"${DISPLAY:-}\" ] || exec xev -name " + shell_quoted(title) +
             " >/dev/null\nexit 1\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(make_stand_in_base(work / "base.tar", c.bash, {"xev"}));
        Started run("cd " + quoted(c.top) + " && exec " + environment + "tools/fresh-machine 12",
                    scratch / "fresh-machine.log");
        std::optional<int> status;
        if (c.interrupted) {
            wait_until(
                [&] { return !processes_rooted_in(work / "headless").empty() || run.ended(); });
            ASSERT_FALSE(processes_rooted_in(work / "headless").empty())
                << "./run never ran on the machine:\n"
                << run.output();
            run.signal_job(SIGINT);
            status = run.wait_exit(hang_deadline);
            EXPECT_EQ(status, 128 + SIGINT) << run.output();
        } else {
            // Three cases, each bounded by the hang deadline.
            status = run.wait_exit(3 * hang_deadline);
            EXPECT_EQ(status, 1) << run.output();  // the stand-in fails the other two
            EXPECT_NE(
                read_file(work / "display.log").find("The window \"" + title + "\" appeared\n"),
                std::string::npos)
                << read_file(work / "display.log");
        }
        EXPECT_TRUE(status.has_value()) << "tools/fresh-machine had not ended:\n" << run.output();
        EXPECT_EQ(processes_rooted_in(work).size(), 0u) << "processes left on the machines";
        for (const char* machine : {"headless", "display", "unprivileged"})
            EXPECT_FALSE(fs::exists(work / machine)) << "the machine " << machine << " was left";
        EXPECT_EQ(left_running(), "") << "left running by tools/fresh-machine";
    }
}

}  // namespace
