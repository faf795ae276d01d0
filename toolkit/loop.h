// The event loop's rules, written once for the desktop and the web
// (loop.cpp): the callbacks, the repaints and the size asked for since the
// last paint, the reshape before the first paint and before the paint
// after a resize, the rounds that paint or call the idle callback, the
// mouse handlers matched by button and action. Below it is the window,
// which the build chooses: GLFW's on the desktop (window.cpp), the page's
// canvas in a browser (web.cpp). The window opens itself (open_window),
// passes the window system's events on to the loop (the loop's side
// below) and does for the loop what only it can (the window's side). How
// the rounds are run is the platform's (platform.h's run_loop).
#pragma once

#include "platform.h"
#include "toolkit.h"

namespace toolkit {

namespace loop {

// What the program asked for before it opened the window.
struct Settings {
    Buffering buffering = Buffering::single;
    int depth_bits = 0;
    int x = 0;
    int y = 0;
    int width = 300;
    int height = 300;
};

const Settings& settings();

// Called by open_window once the window and its GL context exist, with the
// platform they are on: installs the default reshape and sets the GL state
// a new window starts with.
void window_opened(const Platform* platform);

// The framebuffer's new size: the reshape callback has it just before the
// next paint, which this asks for.
void resized(int width, int height);

void request_repaint();

// A press or release of button: calls its handler, if any, with the
// cursor's position (window::cursor_position), then asks for a repaint.
void mouse_button(MouseButton button, MouseAction action);

// The cursor moved: the move handler of each button held, once each.
void mouse_moved();

// Whether button is held: pressed, and not released since.
bool button_held(MouseButton button);

}  // namespace loop

namespace window {

// The window's size in the screen's units (logical pixels), which the
// default reshape maps one unit to one.
void logical_size(int& width, int& height);

// The framebuffer's size in pixels, as main_loop starts.
void framebuffer_size(int& width, int& height);

// Where the cursor was as of the event being handled, in framebuffer
// pixels from the window's top-left.
void cursor_position(int& x, int& y);

// Takes in the window system's events, sleeping until one comes where
// wait is true; false once the window has been asked to close.
bool take_in_events(bool wait);

// Called just before the reshape callback, with the size it is given.
void prepare_reshape(int width, int height);

// Called just after the display callback.
void finish_paint();

// Called once the loop has ended.
void close();

// Ends the program with status.
[[noreturn]] void end(int status);

}  // namespace window

}  // namespace toolkit
