// X11 through GLFW's X11 build.
#include "platform.h"
#include "unix_platforms.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace toolkit::x11 {
namespace {

// Must not return: Xlib ends the process itself if it does.
int on_display_lost(Display*)
{
    std::fprintf(stderr, "%s: lost the connection to the display\n",
                 platform::program_name().c_str());
    std::_Exit(1);
}

// GLFW's connection. Looked up at run time: the symbol exists only in
// GLFW's X11 build, and this binary may have been started with the other.
Display* glfw_display()
{
    using GetDisplay = Display* (*)();
    static const auto get = reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glfwGetX11Display"));
    return get ? get() : nullptr;
}

}  // namespace

void watch_for_lost_display()
{
    XSetIOErrorHandler(on_display_lost);
}

void take_in_pending_events()
{
    if (Display* display = glfw_display())
        XSync(display, False);
}

}  // namespace toolkit::x11
