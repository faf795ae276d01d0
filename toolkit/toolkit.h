// The windowing toolkit every program links: one window with an OpenGL
// context, an event loop with reshape, display, mouse and idle callbacks,
// buffer swaps, and a few ready-made shapes.
//
// A program calls, in order: set_display_mode, set_window_position_size,
// open_window, its own one-time GL set-up, the callback setters, and last
// main_loop, whose result it returns from main.
#pragma once

namespace toolkit {

enum class Buffering { single, double_buffered };

// RGBA colour, the given buffering and a depth buffer of depth_bits bits
// (0 for none; the nearest size the GL offers is taken). Never an alpha,
// accumulation or stencil buffer.
void set_display_mode(Buffering buffering, int depth_bits);

// Outer frame's top-left corner at (x, y) on the screen; client area of
// exactly width by height pixels.
void set_window_position_size(int x, int y, int width, int height);

// Sizes and positions: the window's own size and place (set above) are in
// the screen's units, its logical pixels. Its framebuffer, which reshape
// sizes and mouse positions count, has as many pixels where the screen is
// not scaled (X11, Windows) and more where it is: twice as many each way
// on a Wayland output of scale 2.
//
// Opens the resizable window with exactly this title and makes its GL
// context current: clear colour (0, 0, 0, 1), identity modelview, and the
// default reshape installed. The default reshape maps one unit to one
// logical pixel: viewport the whole framebuffer, projection glOrtho(0,
// width, 0, height, -1, 1) with the window's logical width and height,
// modelview identity. The 32 by 32 polygon stipple stays 32 framebuffer
// pixels (OpenGL 1.1 cannot scale it), so on a scaled screen its pattern
// is finer than the shapes it fills. Ends the process with one line on
// stderr and status 1 when there is no display or no usable GL visual.
void open_window(const char* title);

using ReshapeFunc = void (*)(int width, int height);
using DisplayFunc = void (*)();
using IdleFunc = void (*)();

enum class MouseButton { left, middle, right };
enum class MouseAction { press, release, move };

// Position in framebuffer pixels (as the reshape's sizes), origin at the
// client area's top-left, y growing downward.
struct MouseEvent {
    MouseAction action;
    int x;
    int y;
    MouseButton button;
};

using MouseFunc = void (*)(const MouseEvent& event);

// Replaces the reshape callback; sizes are framebuffer pixels. The loop
// calls it once before it handles any event, and afterwards just before
// the paint that follows a change of the client size: once, with the
// latest size, however many resizes came since the last paint (a size
// replaced before it could be painted is never reported). A minimised
// window's size is 0 by 0. Since the callback runs where the paint does,
// after the window system's events are handled, it may draw too.
void set_reshape_callback(ReshapeFunc reshape);

// Sets the idle callback, or stops idle calls with nullptr. Takes effect at
// once, also from inside a callback.
void set_idle_callback(IdleFunc idle);

// Calls handler for this button and action, then asks for a repaint. A move
// is reported only while its button is held, once for each held button.
void set_mouse_callback(MouseButton button, MouseAction action, MouseFunc handler);

// Runs the event loop with display as the display callback until the window
// is closed; returns 0. Escape ends the process at once with status 0. The
// repaints asked for while a batch of events is handled make one paint
// after it; the idle callback runs only when nothing is pending, and
// without one the loop sleeps until an event comes. Where the window
// system shows no front buffer (Wayland), a single-buffered program's
// window is double-buffered and the toolkit presents each paint.
int main_loop(DisplayFunc display);

void swap_buffers();

// Ends the program with status 1 after one line on stderr: the program's
// name, a colon and what went wrong.
[[noreturn]] void exit_with_error(const char* what);

// Ready-made shapes, drawn in the current modelview space, centred at its
// origin unless said otherwise.
void draw_solid_sphere(double radius);  // 16 slices, 16 stacks, smooth normals
void draw_wire_sphere(double radius);   // the same sphere as lines
void draw_wire_cube(double edge);       // one line loop per face
// Along +z from its base at the origin; 15 slices, 10 stacks, no base disc.
void draw_solid_cone(double base_radius, double height);
// Ring in the x-y plane around the z axis; 8 sides by 15 rings.
void draw_solid_torus(double tube_radius, double ring_radius);
// Bezier patches evaluated on a 14 by 14 grid with a texture coordinate and
// no normals (enable GL_AUTO_NORMAL for lighting); outside wound clockwise.
void draw_solid_teapot(double size);

}  // namespace toolkit
