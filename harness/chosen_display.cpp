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

// A window system of this build, a display name of it that nobody serves,
// and whether its screen can be scaled (start's scale other than 1).
struct WindowSystem {
    const char* kind;
    std::unique_ptr<Display> (*start)(Gl gl, int scale);
    Environment (*environment)(const std::string& display_name);
    const char* unserved_display;
    bool scales;
};

// The Wayland display is built only with WAYLAND_TESTS on, the browser's
// with BROWSER_TESTS.
const WindowSystem window_systems[] = {
    {"x11", [](Gl gl, int) { return start_x11_display(gl); }, x11_environment, ":9999", false},
#ifdef HARNESS_HAS_WAYLAND
    {"wayland", [](Gl gl, int scale) { return start_wayland_display(gl, scale); },
     wayland_environment, "wayland-unserved", true},
#endif
#ifdef HARNESS_HAS_BROWSER
    {"browser", [](Gl gl, int scale) { return start_browser_display(gl, scale); },
     browser_environment, ":9999", true},
#endif
};

const WindowSystem& chosen()
{
    std::string kind = display_kind();
    std::string known;
    for (const WindowSystem& system : window_systems) {
        if (kind == system.kind)
            return system;
        // Collects the names passed over, parted by commas, so that the failure below can list
        // them.
        known += std::string(known.empty() ? "" : ", ") + system.kind;
    }
    fail("HARNESS_DISPLAY names a window system this build's harness has no display for: " + kind +
         " (it has: " + known + ")");
}

}  // namespace

std::string display_kind()
{
    const char* kind = std::getenv("HARNESS_DISPLAY");
    // A variable that is set but empty counts as unset.
    return kind && *kind ? kind : "x11";
}

std::unique_ptr<Display> start_display(Gl gl, int scale)
{
    if (scale != 1 && !chosen().scales)
        fail("the " + display_kind() + " display has no scaled screen: see cannot_scale()");
    return chosen().start(gl, scale);
}

std::string cannot_scale()
{
    return chosen().scales ? "" : "the " + display_kind() + " display has no scaled screen";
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
