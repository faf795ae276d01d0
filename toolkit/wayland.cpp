// Wayland through GLFW: natively, where the compositor names itself in
// WAYLAND_DISPLAY.
#include "window_system.h"

#include <dlfcn.h>

namespace toolkit {
namespace {

// libwayland reports nothing on its own: GLFW turns a failed connection
// into a close request, which the loop asks about (connection_lost).
void watch_for_display_errors() {}

void set_creating_window(bool) {}

// Both looked up at run time: this binary links neither GLFW 3.3's
// Wayland build nor libwayland-client by name.
bool connection_lost()
{
    using GetDisplay = void* (*)();
    using GetError = int (*)(void*);
    auto get_display = reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glfwGetWaylandDisplay"));
    auto get_error = reinterpret_cast<GetError>(dlsym(RTLD_DEFAULT, "wl_display_get_error"));
    void* display = get_display ? get_display() : nullptr;
    return display && get_error && get_error(display) != 0;
}

// A compositor shows only what a window presents.
bool has_front_buffer()
{
    return false;
}

// A resize comes with nothing else to take in.
void take_in_events_sent_with_resize() {}

}  // namespace

const WindowSystem wayland_window_system = {
    0x00060003,  // GLFW_PLATFORM_WAYLAND
    "WAYLAND_DISPLAY",
    "glfwGetWaylandDisplay",
    watch_for_display_errors,
    set_creating_window,
    connection_lost,
    has_front_buffer,
    take_in_events_sent_with_resize,
};

}  // namespace toolkit
