// The X11 display: a private Xvfb, with the harness acting as the window
// manager. Links X11, XTest, the SYNC extension and xcb-glx only.
#pragma once

#include "display.h"

#include <memory>
#include <string>

namespace harness {

std::unique_ptr<Display> start_x11_display(Gl gl);

// What points a program at the X display of this name ("" for none).
Environment x11_environment(const std::string& display_name);

}  // namespace harness
