// The display the test suites run on, chosen by HARNESS_DISPLAY: "x11" (the
// default), "wayland" or "browser". The suites link every display this build has
// (the harness target); a tool that needs one display links just that one
// and starts a DisplayServer of it.
#pragma once

#include "display.h"
#include "harness.h"

#include <memory>
#include <string>

namespace harness {

// A new private server of the window system that HARNESS_DISPLAY names,
// its screen scaled (2: two pixels to a logical pixel each way) where
// cannot_scale() is empty.
std::unique_ptr<Display> start_display(Gl gl, int scale = 1);
std::string cannot_scale();
// Which one that is, for messages and skips.
std::string display_kind();

// A private display server for a test: of the display HARNESS_DISPLAY
// names, or of the one given.
class Server : public DisplayServer {
public:
    explicit Server(Gl gl = Gl::offered, int scale = 1) : DisplayServer(start_display(gl, scale)) {}
    using DisplayServer::DisplayServer;
};

// Environments for programs that must fail before opening a window: no
// display named at all, or one that nobody serves.
Environment no_display_environment();
Environment unserved_display_environment();

}  // namespace harness
