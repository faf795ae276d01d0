// The window, its OpenGL context and the event loop, on GLFW.
//
// GLFW delivers events through callbacks while it polls or waits. Each is
// handled on the spot (mouse handlers) or recorded (sizes, repaints); the
// loop then reshapes and paints once for everything since the last paint,
// and calls the idle callback only when nothing is pending. What differs
// between window systems is behind platform.h: the loop calls through the
// Platform chosen as GLFW starts.
#include "toolkit.h"

#include "mesa.h"
#include "platform.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace toolkit {
namespace {

struct State {
    Buffering buffering = Buffering::single;
    int depth_bits = 0;
    int x = 0;
    int y = 0;
    int width = 300;
    int height = 300;
    const Platform* platform = nullptr;
    GLFWwindow* window = nullptr;
    ReshapeFunc reshape = nullptr;
    DisplayFunc display = nullptr;
    IdleFunc idle = nullptr;
    MouseFunc mouse[3][3] = {};  // [button][action]
    double cursor_x = 0;         // where the last reported motion left the cursor
    double cursor_y = 0;
    bool repaint_pending = false;
    bool iconified = false;
    // The client size the window system reported last, the one the reshape
    // callback last had, and whether this batch of events has resized.
    int width_now = 0;
    int height_now = 0;
    int reshaped_width = -1;
    int reshaped_height = -1;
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

// One unit to one pixel of the window's own size, the viewport covering
// its whole framebuffer (width by height pixels), which on a scaled screen
// has more pixels than the window. A minimised window (0 by 0) keeps the
// last projection: glOrtho refuses an empty box.
void default_reshape(int width, int height)
{
    glViewport(0, 0, width, height);
    int window_width = 0;
    int window_height = 0;
    glfwGetWindowSize(state.window, &window_width, &window_height);
    if (width == 0 || height == 0 || window_width == 0 || window_height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, window_width, 0, window_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void request_repaint()
{
    state.repaint_pending = true;
}

// A resize only records the size and asks for a repaint; the reshape
// callback runs just before that paint, once, with the latest size. GL
// drivers may size the framebuffer from the window at the first GL call
// after a frame is presented (Mesa's software path does), so a reshape that
// drew in the middle of a batch of resizes could leave the paint drawing
// into a framebuffer of an earlier size, cropped, until the next event.
void note_size(int width, int height)
{
    if (!state.resized_in_batch) {
        state.resized_in_batch = true;
        state.platform->take_in_events_sent_with_resize();
    }
    state.width_now = width;
    state.height_now = height;
    request_repaint();
}

// The toolkit's own present where the window is double-buffered.
void (*toolkit_swap())()
{
    const bool swaps = state.buffering == Buffering::double_buffered || state.presents_frames;
    return swaps ? swap_buffers : nullptr;
}

// Where something was drawn since the last present, into a framebuffer
// sized before this reshape's size came (a window manager resizing the
// window as it maps it, a scaled output taking it in after the first
// reshape), one cleared frame is presented first, so that the draws after
// it size the framebuffer afresh (mesa.h).
void reshape_if_resized()
{
    if (state.width_now == state.reshaped_width && state.height_now == state.reshaped_height)
        return;
    if (state.drawn_since_present)
        mesa::present_cleared_frame(toolkit_swap());
    state.reshaped_width = state.width_now;
    state.reshaped_height = state.height_now;
    mesa::refresh_stipple_origin();
    state.drawn_since_present = true;
    state.reshape(state.width_now, state.height_now);
}

void paint()
{
    state.repaint_pending = false;
    reshape_if_resized();
    state.display();
    if (state.presents_frames)
        glfwSwapBuffers(state.window);
    state.drawn_since_present = false;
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
    request_repaint();
}

void on_key(GLFWwindow*, int key, int, int action, int)
{
    if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS)
        std::exit(0);
}

// The cursor's place as of the event being handled (asking GLFW would give
// where it is now, past events still queued), in framebuffer pixels, which
// differ from window coordinates on scaled displays.
MouseEvent mouse_event(GLFWwindow* window, MouseAction action, MouseButton button)
{
    int window_width = 0;
    int window_height = 0;
    int pixel_width = 0;
    int pixel_height = 0;
    glfwGetWindowSize(window, &window_width, &window_height);
    glfwGetFramebufferSize(window, &pixel_width, &pixel_height);
    double scale_x = window_width > 0 ? double(pixel_width) / window_width : 1.0;
    double scale_y = window_height > 0 ? double(pixel_height) / window_height : 1.0;
    return {action, int(state.cursor_x * scale_x), int(state.cursor_y * scale_y), button};
}

bool dispatch_mouse(GLFWwindow* window, MouseButton button, MouseAction action)
{
    MouseFunc handler = state.mouse[int(button)][int(action)];
    if (!handler)
        return false;
    handler(mouse_event(window, action, button));
    return true;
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

void on_mouse_button(GLFWwindow* window, int glfw_button, int glfw_action, int)
{
    MouseButton button;
    if (!to_button(glfw_button, button))
        return;
    MouseAction action = glfw_action == GLFW_PRESS ? MouseAction::press : MouseAction::release;
    if (dispatch_mouse(window, button, action))
        request_repaint();
}

void on_cursor_pos(GLFWwindow* window, double x, double y)
{
    state.cursor_x = x;
    state.cursor_y = y;
    bool matched = false;
    const int glfw_buttons[] = {GLFW_MOUSE_BUTTON_LEFT, GLFW_MOUSE_BUTTON_MIDDLE,
                                GLFW_MOUSE_BUTTON_RIGHT};
    for (int glfw_button : glfw_buttons) {
        MouseButton button;
        if (glfwGetMouseButton(window, glfw_button) == GLFW_PRESS && to_button(glfw_button, button))
            matched = dispatch_mouse(window, button, MouseAction::move) || matched;
    }
    if (matched)
        request_repaint();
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
    glfwWindowHint(GLFW_DEPTH_BITS, state.depth_bits);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_DOUBLEBUFFER,
                   state.buffering == Buffering::double_buffered || state.presents_frames);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
}

// Hidden, with its GL context; see Platform::has_front_buffer.
GLFWwindow* create_window(const char* title)
{
    request_framebuffer();
    state.platform->set_creating_window(true);
    GLFWwindow* window = glfwCreateWindow(state.width, state.height, title, nullptr, nullptr);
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
    glfwSetWindowPos(window, state.x + left, state.y + top);
}

// One round of the loop (Platform::run_loop). It waits for an event only
// where it may and there is nothing to paint and nothing to do idle.
bool run_round(bool may_wait)
{
    if (glfwWindowShouldClose(state.window))
        return false;
    state.resized_in_batch = false;
    if (state.repaint_pending || state.idle || !may_wait)
        glfwPollEvents();
    else
        glfwWaitEvents();
    if (glfwWindowShouldClose(state.window))
        return false;
    if (state.repaint_pending)
        paint();
    else if (state.idle)
        state.idle();
    return true;
}

}  // namespace

void set_display_mode(Buffering buffering, int depth_bits)
{
    state.buffering = buffering;
    state.depth_bits = depth_bits;
}

void set_window_position_size(int x, int y, int width, int height)
{
    state.x = x;
    state.y = y;
    state.width = width;
    state.height = height;
}

void open_window(const char* title)
{
    glfwSetErrorCallback(record_error);
    std::string unreachable;
    state.platform = platform::start(unreachable);
    if (!state.platform)
        exit_with_error(with_reasons("cannot open the display", unreachable).c_str());
    state.presents_frames =
        state.buffering == Buffering::single && !state.platform->has_front_buffer();
    state.window = create_window(title);
    if (state.buffering == Buffering::single && !state.presents_frames &&
        !state.platform->has_front_buffer()) {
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
    state.reshape = default_reshape;
    glClearColor(0, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glfwShowWindow(state.window);
}

void set_reshape_callback(ReshapeFunc reshape)
{
    state.reshape = reshape ? reshape : default_reshape;
}

void set_idle_callback(IdleFunc idle)
{
    state.idle = idle;
}

void set_mouse_callback(MouseButton button, MouseAction action, MouseFunc handler)
{
    state.mouse[int(button)][int(action)] = handler;
}

int main_loop(DisplayFunc display)
{
    state.display = display;
    glfwGetFramebufferSize(state.window, &state.width_now, &state.height_now);
    reshape_if_resized();
    request_repaint();
    state.platform->run_loop(run_round);
    if (state.platform->connection_lost())
        exit_with_error(lost_connection);
    // GLFW stays initialised: the program ends right after, and terminating
    // would unload the GL driver with memory it never frees, which leak
    // checkers then report against the program.
    glfwDestroyWindow(state.window);
    return 0;
}

void swap_buffers()
{
    glfwSwapBuffers(state.window);
}

void report_error(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", platform::program_name().c_str(), what.c_str());
}

void exit_with_error(const char* what)
{
    report_error(what);
    std::exit(1);
}

}  // namespace toolkit
