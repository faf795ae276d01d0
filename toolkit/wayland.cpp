// Wayland through GLFW: natively, where the compositor WAYLAND_DISPLAY
// names accepts a connection.
#include "glfw_platforms.h"
#include "platform.h"

#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace toolkit {
namespace {

// Where libwayland connects for the display WAYLAND_DISPLAY names: the name
// itself where it is a path from the root, otherwise the name in
// XDG_RUNTIME_DIR. Empty, with why set, where there is no such path.
std::string wayland_socket_path(std::string& why)
{
    const std::string name = std::getenv("WAYLAND_DISPLAY");
    if (name[0] == '/')
        return name;
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime_dir || runtime_dir[0] != '/') {
        why = "no compositor at " + name + " (XDG_RUNTIME_DIR is " +
              (runtime_dir && *runtime_dir ? "not a path from the root)" : "not set)");
        return {};
    }
    return runtime_dir + ("/" + name);
}

// A name left over from another session (a tmux or screen session started
// under Wayland and reattached from X11, su or sudo -E in a Wayland
// session) must not keep the program off X11: so the socket is tried first,
// and libwayland, which would complain on stderr, is asked only where the
// socket accepts a connection. A compositor whose queue of new connections
// is full (EAGAIN) is there. A connection handed over in WAYLAND_SOCKET is
// libwayland's to try.
std::string why_unreachable()
{
    if (std::getenv("WAYLAND_SOCKET"))
        return {};
    std::string why;
    const std::string path = wayland_socket_path(why);
    if (path.empty())
        return why;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return "no compositor at " + path + " (the path is too long)";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return {};
    bool accepted =
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    int error = errno;
    close(fd);
    return accepted ? "" : "no compositor at " + path + " (" + std::strerror(error) + ")";
}

// libwayland reports nothing on its own: GLFW turns a failed connection
// into a close request, which the loop asks about (connection_lost).
void watch_for_display_errors() {}

void set_creating_window(bool) {}

// GLFW 3.4 decorates a window through libdecor, whose plugins keep its
// content at least 128 by 56 even where the compositor draws the
// decorations itself (sway): a window takes any size on the other window
// systems, and here too.
void prepare_window(GLFWwindow* window)
{
    glfwSetWindowSizeLimits(window, 1, 1, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

// The display's own functions, looked up at run time: this binary links
// neither GLFW 3.3's Wayland build nor libwayland-client. GLFW 3.3 links
// libwayland-client; GLFW 3.4 loads it privately, out of the global scope,
// so it is asked for by name, as already loaded.
template <typename Function>
Function wayland_function(const char* name)
{
    static void* const client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return client ? reinterpret_cast<Function>(dlsym(client, name)) : nullptr;
}

// GLFW turns any failure to write to the compositor into a close request,
// but libwayland records a write to a closed connection (EPIPE) as the
// display's error only once it reads the end of it: the socket itself
// then says whether the compositor has hung up.
bool connection_lost()
{
    using GetDisplay = void* (*)();
    using DisplayCall = int (*)(void*);
    auto get_display = reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glfwGetWaylandDisplay"));
    auto get_error = wayland_function<DisplayCall>("wl_display_get_error");
    auto get_fd = wayland_function<DisplayCall>("wl_display_get_fd");
    void* display = get_display ? get_display() : nullptr;
    if (!display || !get_error || !get_fd)
        return false;
    if (get_error(display) != 0)
        return true;
    pollfd connection = {get_fd(display), POLLIN, 0};
    if (poll(&connection, 1, 0) <= 0)
        return false;
    char next = 0;
    return (connection.revents & (POLLHUP | POLLERR)) != 0 ||
           recv(connection.fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// A compositor shows only what a window presents.
bool has_front_buffer()
{
    return false;
}

// A resize comes with nothing else to take in.
void take_in_events_sent_with_resize() {}

}  // namespace

const Platform wayland_platform = {
    "Wayland",
    glfw34::platform_wayland,
    "WAYLAND_DISPLAY",
    "glfwGetWaylandDisplay",
    why_unreachable,
    watch_for_display_errors,
    set_creating_window,
    prepare_window,
    run_in_place,
    nullptr,
    connection_lost,
    has_front_buffer,
    take_in_events_sent_with_resize,
};

}  // namespace toolkit
