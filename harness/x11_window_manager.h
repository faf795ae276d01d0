// A real window manager from Debian on the harness's Xvfb, as HARNESS_WM
// names it: it frames, places and sizes a program's windows as a user's
// desktop does, and closes and resizes them on the harness's word.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace harness {

class WindowManager {
public:
    virtual ~WindowManager() = default;

    // Its name, as HARNESS_WM gives it.
    virtual std::string name() const = 0;
    // Asks it to close the window, as its close button or key does.
    virtual void close(Window window);
    // Asks it to give the window's client area this size.
    virtual void resize(Window window, int width, int height) = 0;
    // Why it cannot minimise a window; empty if it can.
    virtual std::string cannot_minimise() const { return {}; }
    // Ends it at once.
    virtual void stop() = 0;

protected:
    explicit WindowManager(std::string display_name) : display_name_(std::move(display_name)) {}
    // Runs a command on the display and waits for it to end with status 0.
    void run(const std::vector<std::string>& words, const std::string& what) const;

    std::string display_name_;
};

// The manager HARNESS_WM names ("i3" or "openbox"), started on the display
// that display (named display_name) is connected to; returns once it
// manages windows. Nothing when HARNESS_WM is unset or empty.
std::unique_ptr<WindowManager> start_window_manager(const std::string& display_name,
                                                    ::Display* display);

}  // namespace harness
