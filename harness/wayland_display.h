// The Wayland display: a private headless sway as compositor and window
// manager, the programs running with a private copy of GLFW's Wayland
// build. Links wayland-client and nlohmann_json only.
#pragma once

#include "display.h"

#include <memory>
#include <string>

namespace harness {

std::unique_ptr<Display> start_wayland_display(Gl gl);

// What points a program at the Wayland display of this name ("" for
// none).
Environment wayland_environment(const std::string& display_name);

}  // namespace harness
