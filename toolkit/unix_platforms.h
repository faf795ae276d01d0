// The window systems linux.cpp chooses between.
#pragma once

namespace toolkit::x11 {

// Xlib calls its I/O error handler when the X server goes away; ours ends
// the program with a clear message instead of Xlib's own.
void watch_for_lost_display();
// One round trip on GLFW's connection: what the server sent before it is
// then in the queue GLFW is working through.
void take_in_pending_events();

}  // namespace toolkit::x11

namespace toolkit::wayland {

// Whether GLFW's connection to the compositor has failed (GLFW turns that
// into a close request).
bool connection_lost();

}  // namespace toolkit::wayland
