// The event loop, the same on every platform (loop.h). The window passes
// events on as they come: mouse events are handled on the spot, sizes and
// repaints recorded; a round then reshapes and paints once for everything
// since the last paint, and calls the idle callback only when nothing is
// pending. The platform runs the rounds: one after another on the desktop,
// one per animation frame in a browser.
#include "loop.h"

#include <GL/gl.h>

#include <cstdio>

namespace toolkit {
namespace {

struct State {
    loop::Settings settings;
    const Platform* platform = nullptr;
    ReshapeFunc reshape = nullptr;
    DisplayFunc display = nullptr;
    IdleFunc idle = nullptr;
    MouseFunc mouse[3][3] = {};  // [button][action]
    bool held[3] = {};           // [button]
    bool repaint_pending = false;
    // The framebuffer size the window reported last, and the one the
    // reshape callback last had.
    int width_now = 0;
    int height_now = 0;
    int reshaped_width = -1;
    int reshaped_height = -1;
};

State state;

// One unit to one logical pixel of the window, the viewport covering its
// whole framebuffer (width by height pixels), which on a scaled screen has
// more pixels than the window. A minimised window (0 by 0) keeps the last
// projection: glOrtho refuses an empty box.
void default_reshape(int width, int height)
{
    glViewport(0, 0, width, height);
    int window_width = 0;
    int window_height = 0;
    window::logical_size(window_width, window_height);
    if (width == 0 || height == 0 || window_width == 0 || window_height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, window_width, 0, window_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Where the platform runs a round only when asked (Platform::request_round).
void request_round()
{
    if (state.platform && state.platform->request_round)
        state.platform->request_round();
}

// A resize only records the size and asks for a repaint; the reshape
// callback runs just before that paint, once, with the latest size. GL
// drivers may size the framebuffer from the window at the first GL call
// after a frame is presented (Mesa's software path does), so a reshape that
// drew in the middle of a batch of resizes could leave the paint drawing
// into a framebuffer of an earlier size, cropped, until the next event.
void reshape_if_resized()
{
    if (state.width_now == state.reshaped_width && state.height_now == state.reshaped_height)
        return;
    window::prepare_reshape(state.width_now, state.height_now);
    state.reshaped_width = state.width_now;
    state.reshaped_height = state.height_now;
    state.reshape(state.width_now, state.height_now);
}

void paint()
{
    state.repaint_pending = false;
    reshape_if_resized();
    state.display();
    window::finish_paint();
}

bool dispatch_mouse(MouseButton button, MouseAction action)
{
    MouseFunc handler = state.mouse[int(button)][int(action)];
    if (!handler)
        return false;
    MouseEvent event{action, 0, 0, button};
    window::cursor_position(event.x, event.y);
    handler(event);
    return true;
}

// One round of the loop (Platform::run_loop): the window system's events,
// then the paint they asked for or, where none is pending, the idle
// callback. It waits for an event only where it may and there is nothing
// to paint and nothing to do idle.
bool run_round(bool may_wait)
{
    if (!window::take_in_events(may_wait && !state.repaint_pending && !state.idle))
        return false;
    if (state.repaint_pending)
        paint();
    else if (state.idle)
        state.idle();
    if (state.repaint_pending || state.idle)
        request_round();
    return true;
}

}  // namespace

namespace loop {

const Settings& settings()
{
    return state.settings;
}

void window_opened(const Platform* platform)
{
    state.platform = platform;
    state.reshape = default_reshape;
    glClearColor(0, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void resized(int width, int height)
{
    state.width_now = width;
    state.height_now = height;
    request_repaint();
}

void request_repaint()
{
    state.repaint_pending = true;
    request_round();
}

void mouse_button(MouseButton button, MouseAction action)
{
    state.held[int(button)] = action == MouseAction::press;
    if (dispatch_mouse(button, action))
        request_repaint();
}

void mouse_moved()
{
    bool matched = false;
    for (MouseButton button : {MouseButton::left, MouseButton::middle, MouseButton::right})
        if (state.held[int(button)])
            matched = dispatch_mouse(button, MouseAction::move) || matched;
    if (matched)
        request_repaint();
}

bool button_held(MouseButton button)
{
    return state.held[int(button)];
}

}  // namespace loop

void set_display_mode(Buffering buffering, int depth_bits)
{
    state.settings.buffering = buffering;
    state.settings.depth_bits = depth_bits;
}

void set_window_position_size(int x, int y, int width, int height)
{
    state.settings.x = x;
    state.settings.y = y;
    state.settings.width = width;
    state.settings.height = height;
}

void set_reshape_callback(ReshapeFunc reshape)
{
    state.reshape = reshape ? reshape : default_reshape;
}

// A platform that runs rounds only when asked is asked now.
void set_idle_callback(IdleFunc idle)
{
    state.idle = idle;
    if (idle)
        request_round();
}

void set_mouse_callback(MouseButton button, MouseAction action, MouseFunc handler)
{
    state.mouse[int(button)][int(action)] = handler;
}

// In a browser run_loop does not return: the page runs the rounds from
// then on, and the program ends where it exits.
int main_loop(DisplayFunc display)
{
    state.display = display;
    window::framebuffer_size(state.width_now, state.height_now);
    reshape_if_resized();
    loop::request_repaint();
    state.platform->run_loop(run_round);
    if (state.platform->connection_lost())
        exit_with_error(lost_connection);
    window::close();
    return 0;
}

void report_error(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", platform::program_name().c_str(), what.c_str());
}

void exit_with_error(const char* what)
{
    report_error(what);
    window::end(1);
}

}  // namespace toolkit
