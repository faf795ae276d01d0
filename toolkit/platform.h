// What differs between platforms, behind one table, so that loop.cpp
// reads as the event loop and window.cpp as the desktop's window. Each
// platform fills in one Platform in its file: x11.cpp, wayland.cpp and
// windows.cpp on GLFW, web.cpp in a browser. On the desktop the file of
// the operating system (linux.cpp, windows.cpp) chooses one as GLFW
// starts, and the window (window.cpp) and the loop call through the one
// chosen; in a browser the web's is the one. The members about GLFW's
// window are the desktop's: the web leaves them empty (nullptr, 0). The GL
// drivers' work-arounds are in mesa.h.
#pragma once

#include <string>

struct GLFWwindow;

namespace toolkit {

struct Platform {
    // Its name, as GLFW's messages give it ("Wayland").
    const char* name;
    // GLFW 3.4's value for it (glfw_platforms.h), which names it to GLFW;
    // 0 on the web.
    int glfw_platform;
    // The variable that names a display of it to programs; nullptr where
    // none does (Windows, the web).
    const char* display_variable;
    // A function only GLFW 3.3's build for it exports (3.3 came as one
    // library per window system); nullptr where there is one build.
    const char* glfw_3_3_export;
    // Asked before GLFW starts, where display_variable names a display: why
    // that display cannot be reached ("no compositor at
    // /run/user/1000/wayland-1 (No such file or directory)"), empty where it
    // may be. nullptr where only GLFW can tell (X11: Xlib says nothing of
    // its own when it cannot connect).
    std::string (*why_unreachable)();

    // Called once GLFW has started on it: arranges for a lost connection to
    // the display, or a request the display refuses, to end the program with
    // one clear line where the window system reports them on its own (X11).
    void (*watch_for_display_errors)();
    // Called with true just before the window (hidden, with its GL context)
    // is created and with false just after: see has_front_buffer.
    void (*set_creating_window)(bool creating);
    // Called once the window exists, before it is shown: gives it what the
    // window system needs for it to behave as on the others (Wayland: any
    // size).
    void (*prepare_window)(GLFWwindow* window);
    // Runs the event loop (loop.cpp): calls round until it returns false,
    // which it does once the window has been asked to close, then returns.
    // A round takes in the window system's events, then paints or calls the
    // idle callback; where may_wait is true and nothing is pending, it
    // sleeps until an event comes. On the desktop the loop runs in place
    // (run_in_place, below). In a browser it hands control to the browser
    // and does not return: a round runs in an animation frame, asked for
    // by request_round, and the program ends by exiting.
    void (*run_loop)(bool (*round)(bool may_wait));
    // Called whenever the loop has something to do (a repaint asked for,
    // an idle callback set, one still set after a round): asks for a round
    // where rounds run only when asked (the web: one animation frame for
    // all asked for before it). nullptr where rounds run one after another.
    void (*request_round)();
    // Called when the loop has ended, the window asked to close: true if
    // that came from a lost connection rather than from the user (Wayland).
    bool (*connection_lost)();
    // Whether a single-buffered window shows what is drawn into its front
    // buffer. Where it does not (Wayland), the toolkit asks for a
    // double-buffered window and presents each finished frame itself. On
    // X11 this turns false once a window has been created, if its GL driver
    // drew into the front buffer by reading the window back from the
    // server, which the server refuses wherever the window is not wholly on
    // the screen (Mesa's softpipe): the toolkit then makes the window again
    // with two buffers and presents its frames.
    bool (*has_front_buffer)();
    // Called at the first resize of a batch of events: brings in what the
    // window system sent along with it (the X server's expose event), so
    // that the batch, and the one paint after it, take in the whole resize.
    void (*take_in_events_sent_with_resize)();
};

// The desktop's run_loop: rounds one after another, each free to wait.
inline void run_in_place(bool (*round)(bool may_wait))
{
    while (round(true)) {
    }
}

// The window systems of Linux, between which linux.cpp chooses.
extern const Platform x11_platform;
extern const Platform wayland_platform;

// Why a program ends when its display goes away, wherever that is seen.
inline constexpr char lost_connection[] = "lost the connection to the display";

// Writes one line on stderr: the program's name, a colon and what went
// wrong. exit_with_error (toolkit.h) ends the program after it; Xlib's
// error handlers (x11.cpp) end it themselves.
void report_error(const std::string& what);

namespace platform {

// The program's own name, for its messages ("swatches").
std::string program_name();

// Chooses the window system and starts GLFW on it: the Platform chosen, or
// nullptr if GLFW cannot start there. Then unreachable names the displays
// passed over because they cannot be reached, as GLFW's messages do
// ("Wayland: no compositor at ..."), empty where none was. Called once,
// before any window exists.
const Platform* start(std::string& unreachable);

}  // namespace platform

}  // namespace toolkit
