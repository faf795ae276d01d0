// Wayland through GLFW's Wayland build.
#include "platform.h"
#include "unix_platforms.h"

#include <dlfcn.h>

namespace toolkit::wayland {

// Both looked up at run time: this binary links neither GLFW's Wayland
// build nor libwayland-client by name.
bool connection_lost()
{
    using GetDisplay = void* (*)();
    using GetError = int (*)(void*);
    auto get_display = reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glfwGetWaylandDisplay"));
    auto get_error = reinterpret_cast<GetError>(dlsym(RTLD_DEFAULT, "wl_display_get_error"));
    void* display = get_display ? get_display() : nullptr;
    return display && get_error && get_error(display) != 0;
}

}  // namespace toolkit::wayland
