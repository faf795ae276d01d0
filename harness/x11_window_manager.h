// A real window manager from Debian on the harness's Xvfb, as HARNESS_WM
// names it: it frames, places and sizes a program's windows as a user's
// desktop does, and closes and resizes them on the harness's word.
#pragma once

#include "display.h"

#include <memory>
#include <string>
#include <vector>

// Xlib's connection to a display (its Display), declared here so that this
// header brings in none of Xlib's macros (None, Bool, Status), which would
// break the headers of a test that includes it.
struct _XDisplay;

namespace harness {

class WindowManager {
public:
    virtual ~WindowManager() = default;

    // Its name, as HARNESS_WM gives it.
    virtual std::string name() const = 0;
    // Asks it to close the window, as its close button or key does.
    virtual void close(WindowId window);
    // Asks it to give the window's client area this size.
    virtual void resize(WindowId window, int width, int height) = 0;
    // What of Needs it lacks, and why; none by default.
    virtual Limits limits() const { return {}; }
    // Ends it at once.
    virtual void stop() = 0;

protected:
    explicit WindowManager(std::string display_name) : display_name_(std::move(display_name)) {}
    // Runs a command on the display and waits for it to end with status 0.
    void run(const std::vector<std::string>& words, const std::string& what) const;

    std::string display_name_;
};

// The window manager HARNESS_WM names, which start_x11_display runs:
// "i3", "openbox", or empty for none.
std::string window_manager_kind();

// The manager HARNESS_WM names ("i3" or "openbox"), started on the display
// that display (named display_name) is connected to; returns once it
// manages windows. Nothing when HARNESS_WM is unset or empty.
std::unique_ptr<WindowManager> start_window_manager(const std::string& display_name,
                                                    _XDisplay* display);

}  // namespace harness
