// The Wayland display: a private headless sway as compositor and window
// manager, the programs running with a private copy of GLFW's Wayland
// build. Links wayland-client and nlohmann_json only.
#pragma once

#include "display.h"

#include <memory>
#include <string>

namespace harness {

// The output may be scaled (2: two of its pixels to a logical pixel each
// way); windows are placed, sized and given input in logical pixels, and
// their pictures come in the output's pixels.
std::unique_ptr<Display> start_wayland_display(Gl gl, int scale = 1);

// What points a program at the Wayland display of this name ("" for
// none).
Environment wayland_environment(const std::string& display_name);

}  // namespace harness
