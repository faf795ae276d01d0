// Linux: the same binary runs with Debian's X11 build of GLFW or with its
// Wayland build (they share a soname), so the window system is chosen at
// run time. Only the Wayland build exports glfwGetWaylandDisplay.
#include "platform.h"
#include "unix_platforms.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <csignal>

namespace toolkit::platform {
namespace {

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
void watch_for_lost_display()
{
    std::signal(SIGPIPE, SIG_IGN);
    if (!on_wayland())
        x11::watch_for_lost_display();
}

bool display_connection_lost()
{
    return on_wayland() && wayland::connection_lost();
}

bool has_front_buffer()
{
    return !on_wayland();
}

void take_in_events_sent_with_resize()
{
    if (!on_wayland())
        x11::take_in_pending_events();
}

}  // namespace toolkit::platform
