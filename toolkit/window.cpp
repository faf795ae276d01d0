// The desktop's window and its OpenGL context, on GLFW, under the loop
// that every platform shares (loop.h, loop.cpp).
//
// GLFW delivers events through callbacks while it polls or waits (the
// loop's rounds call take_in_events); each is passed on to the loop as it
// comes: mouse events, sizes, repaints. What differs between the desktop's
// window systems is behind platform.h: the window calls through the
// Platform chosen as GLFW starts, and so does the loop (run_loop, the
// desktop's run_in_place). In a browser web.cpp takes this file's place.
#include "toolkit.h"

#include "loop.h"
#include "mesa.h"
#include "platform.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <string>

namespace toolkit {
namespace {

struct State {
    const Platform* platform = nullptr;
    GLFWwindow* window = nullptr;
    double cursor_x = 0;  // where the last reported motion left the cursor
    double cursor_y = 0;
    bool iconified = false;
    // Whether this batch of events has resized the window.
    bool resized_in_batch = false;
    // A single-buffered program on a platform without a front buffer: the
    // toolkit presents each of its frames.
    bool presents_frames = false;
    // Whether anything was drawn since a frame was last presented. GLFW
    // clears a new window's context as it makes it; each paint ends with
    // the program's own present (glFlush or a swap) or the toolkit's.
    bool drawn_since_present = true;
    std::string last_error;
};

State state;

bool double_buffered()
{
    return loop::settings().buffering == Buffering::double_buffered;
}

// What failed, with its reasons, if any: those given (the displays passed
// over), then the one GLFW gave last. "cannot open the display: Wayland: no
// compositor at wayland-1 (XDG_RUNTIME_DIR is not set); X11: Failed to
// open display :5".
std::string with_reasons(const char* what, std::string reasons = "")
{
    if (!state.last_error.empty())
        reasons += (reasons.empty() ? "" : "; ") + state.last_error;
    return reasons.empty() ? what : what + (": " + reasons);
}

void record_error(int, const char* description)
{
    state.last_error = description;
}

// At the first resize of a batch, what the window system sent with it is
// taken in too (Platform::take_in_events_sent_with_resize).
void note_size(int width, int height)
{
    if (!state.resized_in_batch) {
        state.resized_in_batch = true;
        state.platform->take_in_events_sent_with_resize();
    }
    loop::resized(width, height);
}

// The toolkit's own present where the window is double-buffered.
void (*toolkit_swap())()
{
    return double_buffered() || state.presents_frames ? swap_buffers : nullptr;
}

void on_framebuffer_size(GLFWwindow*, int width, int height)
{
    // A minimised window keeps reporting 0 by 0 until it is restored.
    if (!state.iconified)
        note_size(width, height);
}

void on_iconify(GLFWwindow* window, int iconified)
{
    state.iconified = iconified;
    int width = 0;
    int height = 0;
    if (!iconified)
        glfwGetFramebufferSize(window, &width, &height);
    note_size(width, height);
}

void on_refresh(GLFWwindow*)
{
    loop::request_repaint();
}

void on_key(GLFWwindow*, int key, int, int action, int)
{
    if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS)
        window::end(0);
}

bool to_button(int glfw_button, MouseButton& button)
{
    switch (glfw_button) {
    case GLFW_MOUSE_BUTTON_LEFT: button = MouseButton::left; return true;
    case GLFW_MOUSE_BUTTON_MIDDLE: button = MouseButton::middle; return true;
    case GLFW_MOUSE_BUTTON_RIGHT: button = MouseButton::right; return true;
    default: return false;
    }
}

// GLFW records a button as held or not just before it reports the press
// or release, so the loop's record of the buttons held is GLFW's.
void on_mouse_button(GLFWwindow*, int glfw_button, int glfw_action, int)
{
    MouseButton button;
    if (to_button(glfw_button, button))
        loop::mouse_button(button,
                           glfw_action == GLFW_PRESS ? MouseAction::press : MouseAction::release);
}

void on_cursor_pos(GLFWwindow*, double x, double y)
{
    state.cursor_x = x;
    state.cursor_y = y;
    loop::mouse_moved();
}

void install_event_callbacks(GLFWwindow* window)
{
    glfwSetFramebufferSizeCallback(window, on_framebuffer_size);
    glfwSetWindowIconifyCallback(window, on_iconify);
    glfwSetWindowRefreshCallback(window, on_refresh);
    glfwSetKeyCallback(window, on_key);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetCursorPosCallback(window, on_cursor_pos);
}

void request_framebuffer()
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, loop::settings().depth_bits);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_DOUBLEBUFFER, double_buffered() || state.presents_frames);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
}

// Hidden, with its GL context; see Platform::has_front_buffer.
GLFWwindow* create_window(const char* title)
{
    request_framebuffer();
    state.platform->set_creating_window(true);
    GLFWwindow* window =
        glfwCreateWindow(loop::settings().width, loop::settings().height, title, nullptr, nullptr);
    state.platform->set_creating_window(false);
    if (!window)
        exit_with_error(with_reasons("cannot create an OpenGL window").c_str());
    return window;
}

// glfwSetWindowPos places the client area; shift it by the frame so that
// the frame's corner lands on the requested point.
void place_window(GLFWwindow* window)
{
    int left = 0;
    int top = 0;
    glfwGetWindowFrameSize(window, &left, &top, nullptr, nullptr);
    glfwSetWindowPos(window, loop::settings().x + left, loop::settings().y + top);
}

}  // namespace

namespace window {

void logical_size(int& width, int& height)
{
    glfwGetWindowSize(state.window, &width, &height);
}

void framebuffer_size(int& width, int& height)
{
    glfwGetFramebufferSize(state.window, &width, &height);
}

// The cursor's place as of the event being handled (asking GLFW would give
// where it is now, past events still queued), in framebuffer pixels, which
// differ from window coordinates on scaled displays.
void cursor_position(int& x, int& y)
{
    int window_width = 0;
    int window_height = 0;
    int pixel_width = 0;
    int pixel_height = 0;
    glfwGetWindowSize(state.window, &window_width, &window_height);
    glfwGetFramebufferSize(state.window, &pixel_width, &pixel_height);
    double scale_x = window_width > 0 ? double(pixel_width) / window_width : 1.0;
    double scale_y = window_height > 0 ? double(pixel_height) / window_height : 1.0;
    x = int(state.cursor_x * scale_x);
    y = int(state.cursor_y * scale_y);
}

bool take_in_events(bool wait)
{
    if (glfwWindowShouldClose(state.window))
        return false;
    state.resized_in_batch = false;
    if (wait)
        glfwWaitEvents();
    else
        glfwPollEvents();
    return !glfwWindowShouldClose(state.window);
}

// Where something was drawn since the last present, into a framebuffer
// sized before this reshape's size came (a window manager resizing the
// window as it maps it, a scaled output taking it in after the first
// reshape), one cleared frame is presented first, so that the draws after
// it size the framebuffer afresh (mesa.h).
void prepare_reshape(int, int)
{
    if (state.drawn_since_present)
        mesa::present_cleared_frame(toolkit_swap());
    mesa::refresh_stipple_origin();
    state.drawn_since_present = true;
}

void finish_paint()
{
    if (state.presents_frames)
        glfwSwapBuffers(state.window);
    state.drawn_since_present = false;
}

// GLFW stays initialised: the program ends right after, and terminating
// would unload the GL driver with memory it never frees, which leak
// checkers then report against the program.
void close()
{
    glfwDestroyWindow(state.window);
}

void end(int status)
{
    std::exit(status);
}

}  // namespace window

void open_window(const char* title)
{
    glfwSetErrorCallback(record_error);
    std::string unreachable;
    state.platform = platform::start(unreachable);
    if (!state.platform)
        exit_with_error(with_reasons("cannot open the display", unreachable).c_str());
    const bool single = loop::settings().buffering == Buffering::single;
    state.presents_frames = single && !state.platform->has_front_buffer();
    state.window = create_window(title);
    if (single && !state.presents_frames && !state.platform->has_front_buffer()) {
        // The first window is left hidden, not destroyed: the driver that
        // needs this (Mesa's softpipe) crashes tearing down a single-buffered
        // window's GL drawable.
        state.presents_frames = true;
        state.window = create_window(title);
    }
    glfwMakeContextCurrent(state.window);
    // A program's own swaps wait for the display's refresh; the toolkit's
    // presenting of a single-buffered program's frames does not.
    glfwSwapInterval(state.presents_frames ? 0 : 1);
    place_window(state.window);
    state.platform->prepare_window(state.window);
    install_event_callbacks(state.window);
    loop::window_opened(state.platform);
    glfwShowWindow(state.window);
}

void swap_buffers()
{
    glfwSwapBuffers(state.window);
}

}  // namespace toolkit
