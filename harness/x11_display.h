// The X11 display: a private Xvfb, with the window manager HARNESS_WM names
// running on it, or with the harness acting as the window manager. Links
// X11, XTest, the SYNC extension and xcb-glx only.
#pragma once

#include "display.h"

#include <memory>
#include <string>

namespace harness {

struct ScreenSize {
    int width = 2560;  // larger than any window a test asks for
    int height = 1600;
};
// Under the window manager HARNESS_WM names (window_manager_kind()).
std::unique_ptr<Display> start_x11_display(Gl gl, ScreenSize screen = {});
// An Xvfb with no window manager, whatever HARNESS_WM says, and a screen
// larger than any window: for the pictures a program shows undisturbed.
std::unique_ptr<Display> start_bare_x11_display();

// What points a program at the X display of this name ("" for none).
Environment x11_environment(const std::string& display_name);

}  // namespace harness
