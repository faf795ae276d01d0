// The window systems linux.cpp chooses between.
#pragma once

namespace toolkit::x11 {

// Xlib calls its I/O error handler when the X server goes away, and its
// error handler when the server refuses a request; ours end the program
// with one clear line instead of Xlib's own message.
void watch_for_display_errors();
// Mesa's softpipe draws into a single-buffered window's front buffer by
// reading the window back from the server first (X_GetImage), each time it
// sizes that buffer; the server refuses that while the window is not shown
// or not wholly on the screen. GLFW draws into a new window before it can
// be shown, so while the window is created such a refusal is noted, not
// fatal: the front buffer of that driver cannot be relied on.
void set_creating_window(bool creating);
bool window_read_back_was_refused();
// One round trip on GLFW's connection: what the server sent before it is
// then in the queue GLFW is working through.
void take_in_pending_events();

}  // namespace toolkit::x11

namespace toolkit::wayland {

// Whether GLFW's connection to the compositor has failed (GLFW turns that
// into a close request).
bool connection_lost();

}  // namespace toolkit::wayland
