// What differs between window systems, behind one small interface, so that
// window.cpp reads as the event loop. Each window system has its file:
// x11.cpp and wayland.cpp, between which linux.cpp chooses once, as GLFW
// starts, and windows.cpp. The GL drivers' work-arounds are in mesa.h.
#pragma once

#include <string>

struct GLFWwindow;

namespace toolkit::platform {

// The program's own name, for its messages ("swatches").
std::string program_name();

// Chooses the window system and starts GLFW on it; false if GLFW cannot
// start there. Then arranges for a lost connection to the display, or a
// request the display refuses, to end the program with one clear line
// where the window system reports them on its own (X11). Called once,
// before any window exists; every call below asks the window system
// chosen here.
bool init();

// Called with true just before the window (hidden, with its GL context) is
// created and with false just after: see has_front_buffer.
void set_creating_window(bool creating);

// Called once the window exists, before it is shown: gives it what the
// window system needs for it to behave as on the others (Wayland: any
// size).
void prepare_window(GLFWwindow* window);

// Called when the loop sees the window asked to close: true if that came
// from a lost connection rather than from the user (Wayland).
bool display_connection_lost();

// Whether a single-buffered window shows what is drawn into its front
// buffer. Where it does not (Wayland), the toolkit asks for a
// double-buffered window and presents each finished frame itself. On X11
// this turns false once a window has been created, if its GL driver drew
// into the front buffer by reading the window back from the server, which
// the server refuses wherever the window is not wholly on the screen
// (Mesa's softpipe): the toolkit then makes the window again with two
// buffers and presents its frames.
bool has_front_buffer();

// Called at the first resize of a batch of events: brings in what the
// window system sent along with it (the X server's expose event), so that
// the batch, and the one paint after it, take in the whole resize.
void take_in_events_sent_with_resize();

}  // namespace toolkit::platform
