// Linux: the same binary runs with Debian's X11 build of GLFW or with its
// Wayland build (they share a soname), so the window system is chosen at
// run time. Only the Wayland build exports glfwGetWaylandDisplay.
#include "platform.h"
#include "unix_platforms.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace toolkit::platform {
namespace {

// A program started with descriptor 0, 1 or 2 closed would have that number
// handed out by the next open: the connection to the display could become
// descriptor 2, and a GL driver's warning on stderr would then go into the
// protocol stream and leave the program waiting for a reply that never
// comes. So /dev/null is opened on each closed one (open takes the lowest
// free number) before anything else runs: from the executable's preinit
// array, which the dynamic loader runs before any library's initialiser.
void open_closed_standard_descriptors(int, char**, char**)
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

using PreinitFunction = void (*)(int, char**, char**);
[[gnu::section(".preinit_array"), gnu::used]] const PreinitFunction open_descriptors_first =
    open_closed_standard_descriptors;

bool on_wayland()
{
    static const bool wayland = dlsym(RTLD_DEFAULT, "glfwGetWaylandDisplay") != nullptr;
    return wayland;
}

}  // namespace

// The executable's own file name, whatever name it was started by.
std::string program_name()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "program";
    std::string name(path, size_t(length));
    return name.substr(name.rfind('/') + 1);
}

// A write to a connection the server has closed would otherwise end the
// program by SIGPIPE, silently, before the window system's library can
// report the lost connection; ignored, the write fails and it does.
void watch_for_display_errors()
{
    std::signal(SIGPIPE, SIG_IGN);
    if (!on_wayland())
        x11::watch_for_display_errors();
}

void set_creating_window(bool creating)
{
    if (!on_wayland())
        x11::set_creating_window(creating);
}

bool display_connection_lost()
{
    return on_wayland() && wayland::connection_lost();
}

bool has_front_buffer()
{
    return !on_wayland() && !x11::window_read_back_was_refused();
}

void take_in_events_sent_with_resize()
{
    if (!on_wayland())
        x11::take_in_pending_events();
}

}  // namespace toolkit::platform
