// X11 through GLFW, on the X server that DISPLAY names.
#include "glfw_platforms.h"
#include "platform.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace toolkit {
namespace {

// Mesa's softpipe draws into a single-buffered window's front buffer by
// reading the window back from the server first (X_GetImage), each time it
// sizes that buffer; the server refuses that while the window is not shown
// or not wholly on the screen. GLFW draws into a new window before it can
// be shown, so while the window is created such a refusal is noted, not
// fatal: the front buffer of that driver cannot be relied on. While a
// window is being created, and whether the server refused meanwhile:
bool creating_window = false;
bool window_read_back_refused = false;

// Xlib's handlers below end the program with _Exit, not exit: exit's
// handlers and destructors would run inside Xlib's handling of the error,
// against a connection that is gone or in error.

// Must not return: Xlib ends the process itself if it does.
int on_display_lost(Display*)
{
    report_error(lost_connection);
    std::_Exit(1);
}

// The request as Xlib's error database names it ("X_GetImage"). An
// extension's request is named by its major and minor codes: finding the
// extension's name would take requests of its own, here in the middle of
// handling an error.
std::string request_name(Display* display, const XErrorEvent& error)
{
    if (error.request_code >= 128)
        return "request " + std::to_string(error.request_code) + "." +
               std::to_string(error.minor_code);
    std::string code = std::to_string(error.request_code);
    char name[128];
    XGetErrorDatabaseText(display, "XRequest", code.c_str(), ("request " + code).c_str(), name,
                          sizeof name);
    return name;
}

// The error's name ("BadMatch"), without Xlib's explanation after it.
std::string error_name(Display* display, const XErrorEvent& error)
{
    char text[128];
    XGetErrorText(display, error.error_code, text, sizeof text);
    std::string name = text;
    return name.substr(0, name.find(" ("));
}

// Xlib's own handler prints four lines and exits; this says the same in one.
int on_refused_request(Display* display, XErrorEvent* error)
{
    if (creating_window && error->request_code == X_GetImage) {
        window_read_back_refused = true;
        return 0;
    }
    report_error("the X server refused " + request_name(display, *error) + ": " +
                 error_name(display, *error));
    std::_Exit(1);
}

// GLFW's connection. Looked up at run time: GLFW 3.3's Wayland build, which
// this binary may have been started with, does not export it.
Display* glfw_display()
{
    using GetDisplay = Display* (*)();
    static const auto get = reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glfwGetX11Display"));
    return get ? get() : nullptr;
}

// Xlib calls its I/O error handler when the X server goes away, and its
// error handler when the server refuses a request; ours end the program
// with one clear line instead of Xlib's own message.
void watch_for_display_errors()
{
    XSetIOErrorHandler(on_display_lost);
    XSetErrorHandler(on_refused_request);
}

void set_creating_window(bool creating)
{
    creating_window = creating;
}

// An X window can take any size already.
void prepare_window(GLFWwindow*) {}

// The I/O error handler ends the program itself.
bool connection_lost()
{
    return false;
}

bool has_front_buffer()
{
    return !window_read_back_refused;
}

// One round trip on GLFW's connection: what the server sent before it (the
// expose event of a resize) is then in the queue GLFW is working through.
void take_in_events_sent_with_resize()
{
    if (Display* display = glfw_display())
        XSync(display, False);
}

}  // namespace

const Platform x11_platform = {
    "X11",
    glfw34::platform_x11,
    "DISPLAY",
    "glfwGetX11Display",
    nullptr,
    watch_for_display_errors,
    set_creating_window,
    prepare_window,
    run_in_place,
    nullptr,
    connection_lost,
    has_front_buffer,
    take_in_events_sent_with_resize,
};

}  // namespace toolkit
