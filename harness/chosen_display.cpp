#include "chosen_display.h"

#include "fail.h"
#include "x11_display.h"
#ifdef HARNESS_HAS_WAYLAND
#include "wayland_display.h"
#endif
#ifdef HARNESS_HAS_BROWSER
#include "browser_display.h"
#endif

#include <cstdlib>

namespace harness {
namespace {

// A window system of this build, and a display name of it that nobody
// serves.
struct WindowSystem {
    const char* kind;
    std::unique_ptr<Display> (*start)(Gl gl);
    Environment (*environment)(const std::string& display_name);
    const char* unserved_display;
};

// The Wayland display is built only with WAYLAND_TESTS on, the browser's
// with BROWSER_TESTS.
const WindowSystem window_systems[] = {
    {"x11", [](Gl gl) { return start_x11_display(gl); }, x11_environment, ":9999"},
#ifdef HARNESS_HAS_WAYLAND
    {"wayland", [](Gl gl) { return start_wayland_display(gl); }, wayland_environment,
     "wayland-unserved"},
#endif
#ifdef HARNESS_HAS_BROWSER
    {"browser", [](Gl gl) { return start_browser_display(gl); }, browser_environment, ":9999"},
#endif
};

const WindowSystem& chosen()
{
    std::string kind = display_kind();
    std::string known;
    for (const WindowSystem& system : window_systems) {
        if (kind == system.kind)
            return system;
        known += std::string(known.empty() ? "" : ", ") + system.kind;
    }
    fail("HARNESS_DISPLAY names a window system this build's harness has no display for: " + kind +
         " (it has: " + known + ")");
}

}  // namespace

std::string display_kind()
{
    const char* kind = std::getenv("HARNESS_DISPLAY");
    return kind && *kind ? kind : "x11";
}

std::unique_ptr<Display> start_display(Gl gl)
{
    return chosen().start(gl);
}

Environment no_display_environment()
{
    return chosen().environment("");
}

Environment unserved_display_environment()
{
    return chosen().environment(chosen().unserved_display);
}

}  // namespace harness
