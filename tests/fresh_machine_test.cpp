// tools/fresh-machine's own work, on machines made from a stand-in base
// (what the real machines' cases find is theirs to say): where no mount
// namespace can be made it says why once and makes nothing; a damaged
// base is made again; a second run on the same release waits for the
// first; and what runs on a machine gets the variables ./check documents,
// and nothing of this machine's that would mislead it there. Each run is
// in a scratch clone of the source tree's tracked files as they are, with
// stand-ins for apt-get and mmdebstrap on PATH, so that nothing is ever
// installed or downloaded.
#include "script_support.h"

#include <harness.h>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

using namespace harness;
namespace fs = std::filesystem;

namespace {

// A scratch directory holding a committed clone of the source tree's
// tracked files (tree), and stand-ins for apt-get, which refuses, and
// mmdebstrap, which notes that it ran and copies good_base (where there
// is one) to the file it is asked to make.
class FreshMachineScratch : public Scratch {
public:
    fs::path tree() const { return *this / "tree"; }
    fs::path work() const { return tree() / "build" / "fresh-machine" / "debian-12"; }
    fs::path good_base() const { return *this / "good-base.tar"; }
    fs::path mmdebstrap_ran() const { return *this / "mmdebstrap-ran"; }

    // The tree, committed as a user's clone is, and the stand-ins.
    void make_tree()
    {
        ASSERT_NO_FATAL_FAILURE(copy_source_tree(tree()));
        ASSERT_NO_FATAL_FAILURE(commit_tree(tree()));
        const fs::path bin = *this / "bin";
        write_refusing_apt_get(bin);
        write_script(bin / "mmdebstrap",
                     "echo \"$*\" >>" + quoted(mmdebstrap_ran()) + "\nfor made; do :; done\n[ -e " +
                         quoted(good_base()) + " ] && exec cp " + quoted(good_base()) +
                         " \"$made\"\necho 'mmdebstrap: not run by the tests' >&2\nexit 1\n");
    }

    // The start of a command line that runs tools/fresh-machine 12 in the
    // tree: with no display and the stand-ins first on PATH.
    std::string fresh_machine(const std::string& environment = "") const
    {
        return "cd " + quoted(tree()) +
               " && exec env -u DISPLAY -u WAYLAND_DISPLAY PATH=" + quoted(*this / "bin") +
               ":\"$PATH\" " + environment + " tools/fresh-machine 12";
    }
};

// The block (of 512 bytes) where member starts in the tar at archive.
long block_of(const fs::path& archive, const std::string& member)
{
    CommandRun listed = run_command("tar --block-number -tf " + quoted(archive) +
                                    " | sed -n 's|^block \\([0-9]*\\): " + member + "$|\\1|p'");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output, "") << member << " is not in " << archive;
    return listed.output.empty() ? 0 : std::stol(listed.output);
}

// The command line that runs command as the root of a chroot at root, a
// plain directory (no mount point) that holds this machine's /usr, /etc,
// /var, /dev, /proc and the directory tree, mounted in a mount namespace
// of its own.
std::string in_chroot_of_plain_directory(const fs::path& root, const fs::path& tree,
                                         const std::string& command)
{
    const std::string script =
        "root=$0 tree=$1\n"
        "for d in usr etc var dev proc sys tmp; do mkdir -p \"$root/$d\" || exit 1; done\n"
        "for l in bin lib lib64 sbin; do ln -s usr/$l \"$root/$l\" || exit 1; done\n"
        "mount --bind /usr \"$root/usr\" && mount --bind /etc \"$root/etc\" &&\n"
        "  mount --bind /var \"$root/var\" && mount --rbind /dev \"$root/dev\" &&\n"
        "  mount -t proc proc \"$root/proc\" && mkdir -p \"$root$tree\" &&\n"
        "  mount --bind \"$tree\" \"$root$tree\" || exit 1\n"
        "exec chroot \"$root\" sh -c \"$2\"\n";
    return "unshare --mount sh -c " + shell_quoted(script) + " " + quoted(root) + " " +
           quoted(tree) + " " + shell_quoted(command);
}

// Where no mount namespace can be made, each case would fail the same
// way: fresh-machine says why in one line, ends with status 77 (./check's
// "not run") and makes nothing, not even a base.
TEST(FreshMachine, SaysOnceWhyNoMountNamespaceCanBeMadeAndMakesNothing)
{
    if (std::string why = cannot_run_fresh_machine(); !why.empty())
        GTEST_SKIP() << why;
    FreshMachineScratch scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.make_tree());
    struct Case {
        const char* where;
        std::string command;
        std::string why;             // what unshare says there
        bool needs_mount_namespace;  // to make the place itself
    };
    const std::string fresh_machine = scratch.fresh_machine();
    const Case cases[] = {
        {"without CAP_SYS_ADMIN (as in a container)",
         "setpriv --inh-caps=-sys_admin --bounding-set=-sys_admin -- sh -c " +
             shell_quoted(fresh_machine),
         "unshare: unshare failed: Operation not permitted", false},
        {"in a chroot of a plain directory",
         in_chroot_of_plain_directory(scratch / "plain-root", scratch.tree(), fresh_machine),
         "unshare: cannot change root filesystem propagation: Invalid argument", true},
    };
    const std::string no_mount_namespace = cannot_make_mount_namespace();
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.needs_mount_namespace && !no_mount_namespace.empty()) {
            skipped = true;
            continue;
        }
        CommandRun run = run_command(c.command);
        EXPECT_EQ(run.status, 77) << run.output;
        EXPECT_EQ(run.output,
                  "tools/fresh-machine: each case runs in a mount namespace of its own, and none "
                  "can be made here (" +
                      c.why + ")\n");
        EXPECT_FALSE(fs::exists(scratch.mmdebstrap_ran()))
            << "mmdebstrap ran: " << read_file(scratch.mmdebstrap_ran().string());
        EXPECT_FALSE(fs::exists(scratch.work())) << "it made " << scratch.work();
        fs::remove_all(scratch.tree() / "build");
        fs::remove(scratch.mmdebstrap_ran());
    }
    if (skipped)
        GTEST_SKIP() << "a chroot of a plain directory is made in a mount namespace, and "
                     << no_mount_namespace;
}

// A kept base that does not unpack whole, cut short inside a file (tar
// fails) or between two files (tar unpacks what there is and says
// nothing), is named, said to be damaged, and made again: the cases then
// run on the machines made of it.
TEST(FreshMachine, MakesAgainABaseThatDoesNotUnpackWhole)
{
    if (std::string why = cannot_make_machines(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    FreshMachineScratch scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.make_tree());
    ASSERT_NO_FATAL_FAILURE(
        make_stand_in_base(scratch.good_base(), "echo \"./run ran on the machine\"\nexit 1\n"));
    struct Case {
        const char* damage;
        long bytes;       // how much of the good base is kept
        std::string why;  // how it is said to be damaged, or how that begins
    };
    const Case cases[] = {
        {"cut short inside a file", block_of(scratch.good_base(), "usr/bin/dash") * 512 + 1024,
         "tar: "},  // tar's own words, which differ with where the cut falls
        {"cut short between two files", block_of(scratch.good_base(), "var/") * 512,
         "it ends without the blocks that end an archive: cut short): "},
    };
    const fs::path base = scratch.work() / "base.tar";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        fs::create_directories(scratch.work());
        CommandRun damaged = run_command("head -c " + std::to_string(c.bytes) + " " +
                                         quoted(scratch.good_base()) + " >" + quoted(base));
        ASSERT_EQ(damaged.status, 0) << damaged.output;

        CommandRun run = run_command(scratch.fresh_machine());
        EXPECT_EQ(run.status, 1) << run.output;  // the stand-in fails every case
        const std::string said = "build/fresh-machine/debian-12/base.tar does not unpack whole (";
        const size_t at = run.output.find(said + c.why);
        EXPECT_NE(at, std::string::npos) << run.output;
        EXPECT_NE(run.output.find("): making it again\n", at), std::string::npos) << run.output;
        EXPECT_TRUE(fs::exists(scratch.mmdebstrap_ran())) << "mmdebstrap did not run";
        EXPECT_TRUE(read_file(base.string()) == read_file(scratch.good_base().string()))
            << base << " is not the base mmdebstrap made";
        const std::string headless = read_file((scratch.work() / "headless.log").string());
        EXPECT_NE(headless.find("./run ran on the machine\n"), std::string::npos)
            << "./run did not run on the machine; it said:\n"
            << headless;
        EXPECT_EQ(left_running(), "") << "left running by tools/fresh-machine";
        fs::remove_all(scratch.tree() / "build");
        fs::remove(scratch.mmdebstrap_ran());
    }
}

// Two runs on one release in one clone: the second says that it waits,
// and waits, leaving the first's machine alone, until the first has
// ended; then it runs every case itself. Nothing is left of either: no
// machine, no process on one, nothing else they started (Xvfb).
TEST(FreshMachine, ASecondRunOnTheSameReleaseWaitsForTheFirst)
{
    if (std::string why = cannot_make_machines(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    FreshMachineScratch scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.make_tree());
    const fs::path work = scratch.work();
    const fs::path headless = work / "headless";
    fs::create_directories(work);
    // ./run without a display, as root, waits until the test lets it end.
    ASSERT_NO_FATAL_FAILURE(
        make_stand_in_base(work / "base.tar",
                           "if [ -z \"${DISPLAY:-}\" ] && [ \"$HOME\" = /root ]; then\n"
                           "    until [ -e /project/go ]; do sleep 0.1; done\n"
                           "fi\nexit 1\n"));
    const std::string waiting =
        "Waiting for another tools/fresh-machine to finish with build/fresh-machine/debian-12/\n";
    const std::string first_case = "On a brand-new Debian 12: ./run swatches without a display";

    // The process that becomes ./run on the machine, by id (what it starts
    // comes and goes).
    auto running_run = [&] {
        std::set<int> ids;
        for (const auto& [pid, command] : processes_rooted_in(headless))
            if (command.find("./run swatches") != std::string::npos)
                ids.insert(pid);
        return ids;
    };

    Started first(scratch.fresh_machine(), scratch / "first.log");
    ASSERT_TRUE(wait_until([&] { return !running_run().empty() || first.ended(); }))
        << "the first run's ./run never ran on its machine:\n"
        << first.output();
    const std::set<int> firsts_run = running_run();
    ASSERT_FALSE(firsts_run.empty()) << "the first run ended:\n" << first.output();

    Started second(scratch.fresh_machine(), scratch / "second.log");
    ASSERT_TRUE(wait_until([&] {
        const std::string said = second.output();
        return said.find(waiting) != std::string::npos ||
               said.find(first_case) != std::string::npos || second.ended();
    })) << "the second run said nothing:\n"
        << second.output();
    ASSERT_EQ(second.output(), waiting) << "the second run did not wait";
    EXPECT_EQ(running_run(), firsts_run) << "the first run's ./run on its machine was disturbed";

    std::ofstream(headless / "project" / "go");
    EXPECT_EQ(first.wait_exit(3 * hang_deadline), 1) << first.output();
    ASSERT_TRUE(wait_until([&] { return !running_run().empty() || second.ended(); }))
        << "the second run's ./run never ran on its machine:\n"
        << second.output();
    std::ofstream(headless / "project" / "go");
    EXPECT_EQ(second.wait_exit(3 * hang_deadline), 1) << second.output();
    for (Started* run : {&first, &second}) {
        const std::string said = run->output();
        for (const char* name :
             {"without a display", "with a display", "as a user who is not root"})
            EXPECT_NE(said.find(std::string("./run swatches ") + name + " (log: "),
                      std::string::npos)
                << "the case ./run swatches " << name << " did not run:\n"
                << said;
    }
    EXPECT_EQ(processes_rooted_in(work).size(), 0u) << "processes left on the machines";
    for (const char* machine : {"headless", "display", "unprivileged"})
        EXPECT_FALSE(fs::exists(work / machine)) << "the machine " << machine << " was left";
    EXPECT_EQ(left_running(), "") << "left running by tools/fresh-machine";
}

// What runs on a machine gets the variables ./check documents for how
// much it runs at once, and CI, as they are set here; of this machine's
// own, nothing that names what the machine does not have, and its own
// HOME.
TEST(FreshMachine, PassesWhatCheckDocumentsAndNothingOfThisMachinesOwn)
{
    if (std::string why = cannot_make_machines(); !why.empty())
        GTEST_SKIP() << why;
    FreshMachineScratch scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.make_tree());
    fs::create_directories(scratch.work());
    ASSERT_NO_FATAL_FAILURE(make_stand_in_base(scratch.work() / "base.tar", "env\nexit 1\n"));
    fs::create_directories(scratch / "tmp");
    fs::create_directories(scratch / "home");
    struct Case {
        const char* name;
        std::string here;                  // its value for tools/fresh-machine
        std::optional<std::string> there;  // on the machine; nothing if unset
    };
    const Case cases[] = {
        {"CTEST_PARALLEL_LEVEL", "3", "3"},
        {"CMAKE_BUILD_PARALLEL_LEVEL", "2", "2"},
        {"CI", "true", "true"},
        {"TMPDIR", (scratch / "tmp").string(), std::nullopt},
        {"XDG_RUNTIME_DIR", (scratch / "tmp").string(), std::nullopt},
        {"HOME", (scratch / "home").string(), "/root"},
    };
    std::string environment;
    for (const Case& c : cases)
        environment += std::string(c.name) + "=" + shell_quoted(c.here) + " ";
    CommandRun run = run_command(scratch.fresh_machine(environment));
    EXPECT_EQ(run.status, 1) << run.output;  // the stand-in fails every case
    std::istringstream lines(read_file((scratch.work() / "headless.log").string()));
    std::map<std::string, std::string> there;
    for (std::string line; std::getline(lines, line);)
        if (size_t equals = line.find('='); equals != std::string::npos)
            there[line.substr(0, equals)] = line.substr(equals + 1);
    ASSERT_EQ(there.count("PATH"), 1u) << "./run on the machine printed no environment:\n"
                                       << read_file((scratch.work() / "headless.log").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = there.find(c.name);
        if (c.there)
            EXPECT_EQ(found == there.end() ? "(unset)" : found->second, *c.there);
        else
            EXPECT_EQ(found, there.end()) << c.name << " reached the machine as " << found->second;
    }
}

}  // namespace
