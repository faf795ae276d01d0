#include "wayland_sway.h"

#include "display.h"
#include "fail.h"
#include "process.h"

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>

namespace harness {
namespace {

// sway's IPC message types.
const uint32_t run_command = 0;
const uint32_t get_outputs = 3;
const uint32_t get_tree = 4;
const uint32_t get_inputs = 100;

const char ipc_magic[] = {'i', '3', '-', 'i', 'p', 'c'};

// sway refuses to run as root; as root the harness runs it as nobody, and
// its runtime directory belongs to nobody (root's clients connect anyway).
bool as_root()
{
    return geteuid() == 0;
}

std::string make_runtime_dir()
{
    std::string path = make_temporary_directory("harness-wayland");
    if (as_root()) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            fail("cannot give sway's runtime directory to the user nobody");
        // nobody reaches it only through parents that let anyone in.
        for (std::filesystem::path parent = std::filesystem::path(path).parent_path();
             parent != parent.root_path(); parent = parent.parent_path()) {
            struct stat status;
            if (stat(parent.c_str(), &status) != 0 || !(status.st_mode & S_IXOTH))
                fail("sway runs as the user nobody, who cannot enter " + parent.string() +
                     ": set TMPDIR to a directory anyone can enter");
        }
    }
    return path;
}

// The entries of dir whose names start with prefix, minus lock files.
std::string entry_starting(const std::string& dir, const std::string& prefix)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string name = entry.path().filename();
        if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos)
            return name;
    }
    return {};
}

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = send(fd, data, size, MSG_NOSIGNAL);  // sway may be gone
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Reads exactly size bytes, giving up at the hang deadline.
bool read_all(int fd, char* data, size_t size)
{
    auto end = Clock::now() + hang_deadline;
    while (size > 0) {
        pollfd readable = {fd, POLLIN, 0};
        if (Clock::now() >= end)
            return false;
        if (poll(&readable, 1, 100) <= 0)
            continue;
        ssize_t got = read(fd, data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

// A cursor theme whose pointers are one transparent pixel: the pointer
// that sway draws into the output, over windows too, then leaves their
// pictures as their programs drew them. Xcursor files are little-endian
// words: a header, a table of contents, one image.
void write_blank_cursor_theme(const std::string& icons)
{
    const std::string cursors = icons + "/" + blank_cursor_theme + "/cursors";
    std::filesystem::create_directories(cursors);
    const uint32_t image_type = 0xfffd0002;
    const uint32_t nominal_size = 24;
    // clang-format off
    const uint32_t words[] = {
        0x72756358, 16, 0x10000, 1,      // "Xcur", header size, version, entries
        image_type, nominal_size, 28,    // the entry: its type, size, offset
        36, image_type, nominal_size, 1, // the image's header
        1, 1, 0, 0, 0,                   // 1 by 1, hot spot (0, 0), no delay
        0,                               // the pixel, ARGB: transparent
    };
    // clang-format on
    // The names the programs' GLFW and sway ask for.
    for (const char* name : {"left_ptr", "default"}) {
        std::ofstream file(cursors + "/" + name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(words), sizeof words);
        if (!file)
            fail("cannot write the harness's cursor theme");
    }
}

}  // namespace

Sway::Sway(int output_width, int output_height, int output_scale) : runtime_dir_(make_runtime_dir())
{
    write_config(output_width, output_height, output_scale);
    write_blank_cursor_theme(cursor_path());
    // Killed with the test process, should that end first.
    std::vector<std::string> words = {"setpriv", "--pdeathsig", "KILL"};
    if (as_root())
        words.insert(words.end(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    words.insert(words.end(), {"sway", "--config", runtime_dir_ + "/config"});
    pid_ = spawn_quietly(words, -1,
                         {{"XDG_RUNTIME_DIR", runtime_dir_},
                          {"WLR_BACKENDS", "headless"},
                          {"WLR_RENDERER", "pixman"},
                          {"WLR_LIBINPUT_NO_DEVICES", "1"},
                          {"XCURSOR_PATH", cursor_path()},
                          {"XCURSOR_THEME", blank_cursor_theme},
                          {"WAYLAND_DISPLAY", ""},
                          {"DISPLAY", ""},
                          {"SWAYSOCK", ""},
                          {"I3SOCK", ""}});
    try {
        wait_until_serving(output_width, output_height);
    } catch (...) {
        stop();
        throw;
    }
}

// One output in the harness's unpainted colour; windows float where they
// open, at the size their programs ask for, without borders or title bars.
void Sway::write_config(int output_width, int output_height, int output_scale) const
{
    std::ofstream config(runtime_dir_ + "/config");
    config << "output HEADLESS-1 resolution " << output_width << "x" << output_height << " scale "
           << output_scale << "\n"
           << "output * bg #" << std::hex << std::setfill('0') << std::setw(6) << unpainted_colour
           << std::dec << " solid_color\n"
           << "default_border none\n"
           << "default_floating_border none\n"
           << "floating_minimum_size 1 x 1\n"
           << "floating_maximum_size -1 x -1\n"
           << "for_window [title=\".*\"] floating enable\n"
           << "mouse_warping none\n"
           << "seat * xcursor_theme " << blank_cursor_theme << " 24\n"
           << "xwayland disable\n";
    if (!config)
        fail("cannot write sway's configuration");
}

void Sway::wait_until_serving(int output_width, int output_height)
{
    auto end = Clock::now() + hang_deadline;
    std::string ipc_socket;
    while ((ipc_socket = entry_starting(runtime_dir_, "sway-ipc.")).empty() ||
           (socket_name_ = entry_starting(runtime_dir_, "wayland-")).empty()) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_)
            pid_ = -1;
        if (pid_ < 0 || Clock::now() >= end)
            fail("sway did not start (are the sway package and the user nobody there?)");
        pause_briefly();
    }
    ipc_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string path = runtime_dir_ + "/" + ipc_socket;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    while (connect(ipc_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (Clock::now() >= end)
            fail("cannot connect to sway's IPC socket");
        pause_briefly();
    }
    // Its answer comes once its event loop runs, with the output in place.
    for (const auto& output : nlohmann::json::parse(request(get_outputs, ""))) {
        if (output.value("name", "") == "HEADLESS-1" &&
            output["current_mode"].value("width", 0) == output_width &&
            output["current_mode"].value("height", 0) == output_height)
            return;
    }
    fail("sway's output is not " + std::to_string(output_width) + " by " +
         std::to_string(output_height));
}

void Sway::stop()
{
    if (ipc_ >= 0)
        close(ipc_);
    ipc_ = -1;
    if (pid_ > 0)
        end_process(pid_, milliseconds(2000));
    pid_ = -1;
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
}

std::string Sway::request(uint32_t type, const std::string& payload)
{
    if (ipc_ < 0)
        fail("sway has stopped");
    std::string message(ipc_magic, sizeof ipc_magic);
    uint32_t header[2] = {uint32_t(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message += payload;
    char reply_magic[sizeof ipc_magic];
    if (!write_all(ipc_, message.data(), message.size()) ||
        !read_all(ipc_, reply_magic, sizeof reply_magic) ||
        !read_all(ipc_, reinterpret_cast<char*>(header), sizeof header))
        fail("sway does not answer on its IPC socket");
    std::string reply(header[0], '\0');
    if (!read_all(ipc_, reply.data(), reply.size()))
        fail("sway does not answer on its IPC socket");
    return reply;
}

void Sway::command(const std::string& text)
{
    for (const auto& result : nlohmann::json::parse(request(run_command, text)))
        if (!result.value("success", false))
            fail("sway refused \"" + text + "\": " + result.value("error", ""));
}

nlohmann::json Sway::tree()
{
    return nlohmann::json::parse(request(get_tree, ""));
}

nlohmann::json Sway::inputs()
{
    return nlohmann::json::parse(request(get_inputs, ""));
}

}  // namespace harness
