// Wayland through GLFW: natively, where the compositor names itself in
// WAYLAND_DISPLAY.
#include "glfw_platforms.h"
#include "platform.h"

#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

namespace toolkit {
namespace {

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
    glfw34::platform_wayland,
    "WAYLAND_DISPLAY",
    "glfwGetWaylandDisplay",
    watch_for_display_errors,
    set_creating_window,
    prepare_window,
    run_in_place,
    connection_lost,
    has_front_buffer,
    take_in_events_sent_with_resize,
};

}  // namespace toolkit
