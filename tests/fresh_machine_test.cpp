// tools/fresh-machine's own work, as its real machines cannot show it:
// where no mount namespace can be made it says why once and makes
// nothing. Each run is in a scratch clone of the source tree's tracked
// files as they are, with stand-ins for apt-get and mmdebstrap on PATH, so
// that nothing is ever installed or downloaded.
#include "shell.h"

#include <harness.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;
namespace fs = std::filesystem;

namespace {

const fs::path source_tree = SOURCE_DIR;

std::string quoted(const fs::path& path)
{
    return shell_quoted(path.string());
}

void write_script(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << "#!/bin/sh\n" << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Why no mount namespace can be made here, as root; empty where one can.
std::string cannot_make_mount_namespace()
{
    CommandRun probe = run_command("unshare --mount true");
    return probe.status == 0 ? "" : "no mount namespace can be made here: " + probe.output;
}

// A scratch directory holding a committed clone of the source tree's
// tracked files (tree), and stand-ins for apt-get, which refuses, and
// mmdebstrap, which notes that it ran and copies good_base (where there
// is one) to the file it is asked to make. Removed with all it holds at
// the end.
class Scratch {
public:
    Scratch() : path_(make_temporary_directory("fresh-machine-test")) {}
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    fs::path operator/(const std::string& name) const { return path_ / name; }
    fs::path tree() const { return path_ / "tree"; }
    fs::path work() const { return tree() / "build" / "fresh-machine" / "debian-12"; }
    fs::path good_base() const { return path_ / "good-base.tar"; }
    fs::path mmdebstrap_ran() const { return path_ / "mmdebstrap-ran"; }

    // The tree, committed as a user's clone is, and the stand-ins.
    void make_tree()
    {
        const std::string tree = quoted(this->tree());
        fs::create_directories(this->tree());
        const std::string from = quoted(source_tree);
        CommandRun made = run_command("git -C " + from + " ls-files -z | tar -C " + from +
                                      " --null --ignore-failed-read -T - -cf - | tar -C " + tree +
                                      " -xf - && cd " + tree +
                                      " && git init -q && git add -A && git -c user.name=test -c "
                                      "user.email=test@localhost commit -qm 'the tree as it is'");
        ASSERT_EQ(made.status, 0) << "making the scratch clone: " << made.output;
        const fs::path bin = path_ / "bin";
        fs::create_directories(bin);
        write_script(bin / "apt-get", "echo 'apt-get: not run by the tests' >&2\nexit 1\n");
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
               " && exec env -u DISPLAY -u WAYLAND_DISPLAY PATH=" + quoted(path_ / "bin") +
               ":\"$PATH\" " + environment + " tools/fresh-machine 12";
    }

private:
    fs::path path_;
};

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
    if (geteuid() != 0)
        GTEST_SKIP() << "tools/fresh-machine needs root: it makes chroots";
    if (fs::exists("/etc/fresh-machine"))
        GTEST_SKIP() << "on a machine tools/fresh-machine made, where it makes none";
    Scratch scratch;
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

}  // namespace
