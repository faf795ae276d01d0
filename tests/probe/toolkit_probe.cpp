// Reports the toolkit's callbacks on stdout, one line each, so that tests
// can check the event loop's rules through a real window; or draws one of
// the toolkit's shapes for a test to look at.
//
//   toolkit_probe events [double] [DEPTH]   log callbacks
//   toolkit_probe reshape-draws             a reshape that draws; it and the
//                                           middle press wait for a line on
//                                           stdin; paints red
//   toolkit_probe cone-base | cone-apex     the cone seen along its axis
//   toolkit_probe teapot | teapot-unculled  the lit teapot
#include <toolkit.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

std::string mode;
bool asked_for_double = false;
int idle_calls = 0;

const char* button_name(toolkit::MouseButton button)
{
    switch (button) {
    case toolkit::MouseButton::left: return "left";
    case toolkit::MouseButton::middle: return "middle";
    case toolkit::MouseButton::right: return "right";
    }
    return "?";
}

const char* action_name(toolkit::MouseAction action)
{
    switch (action) {
    case toolkit::MouseAction::press: return "press";
    case toolkit::MouseAction::release: return "release";
    case toolkit::MouseAction::move: return "move";
    }
    return "?";
}

void log_mouse(const toolkit::MouseEvent& event)
{
    std::printf("%s %s %d %d\n", action_name(event.action), button_name(event.button), event.x,
                event.y);
}

// Idle calls are slowed down so the log stays short; after 200 calls the
// idle callback removes itself.
void idle()
{
    ++idle_calls;
    std::printf("idle %d\n", idle_calls);
    if (idle_calls == 200) {
        std::printf("idle stops\n");
        toolkit::set_idle_callback(nullptr);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void start_idle(const toolkit::MouseEvent& event)
{
    log_mouse(event);
    idle_calls = 0;
    toolkit::set_idle_callback(idle);
}

void stop_idle(const toolkit::MouseEvent& event)
{
    log_mouse(event);
    toolkit::set_idle_callback(nullptr);
}

void reshape(int width, int height)
{
    std::printf("reshape %d %d\n", width, height);
    glViewport(0, 0, width, height);
}

void display_events()
{
    GLint depth_bits = 0;
    GLint double_buffered = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_DOUBLEBUFFER, &double_buffered);
    std::printf("display depth %d double %d\n", depth_bits, double_buffered);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    // As a program does: it swaps if it asked for two buffers. (Where the
    // toolkit gives a single-buffered program two, it presents the frames.)
    if (asked_for_double)
        toolkit::swap_buffers();
}

// Holds the loop until the test says go on, so that it can act on the
// window while a callback runs.
void wait_for_go()
{
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::exit(3);
}

// A reshape that draws, as a program's may.
void reshape_drawing(int width, int height)
{
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::printf("reshape %d %d\n", width, height);
    wait_for_go();
}

void log_mouse_and_wait(const toolkit::MouseEvent& event)
{
    log_mouse(event);
    wait_for_go();
}

void display_red()
{
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    std::printf("display\n");
}

void view_box(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3, 3, -3, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
}

// The cone in white, unlit, with back faces culled: seen from its base
// side only its (culled) inside faces the viewer unless it has a base.
void display_cone()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    glPushMatrix();
    if (mode == "cone-base")
        glRotatef(180, 1, 0, 0);
    toolkit::draw_solid_cone(2.0, 2.0);
    glPopMatrix();
    glFlush();
}

// The teapot lit from the viewer with automatic normals, outside taken as
// the clockwise side; optionally without culling for comparison.
void display_teapot()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glFrontFace(GL_CW);
    if (mode == "teapot")
        glEnable(GL_CULL_FACE);
    glPushMatrix();
    glRotatef(25, 1, 0, 0);
    toolkit::draw_solid_teapot(2.0);
    glPopMatrix();
    glFlush();
}

}  // namespace

int main(int argc, char** argv)
{
    // The log is read as it is written, line by line. The Windows C
    // runtime buffers a line-buffered stream fully, and in text mode writes
    // each newline as CR LF.
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
    mode = argc > 1 ? argv[1] : "events";
    asked_for_double = argc > 2 && std::strcmp(argv[2], "double") == 0;
    int depth_bits = argc > 3 ? std::atoi(argv[3]) : 16;

    toolkit::set_display_mode(
        asked_for_double ? toolkit::Buffering::double_buffered : toolkit::Buffering::single,
        depth_bits);
    toolkit::set_window_position_size(0, 0, 320, 240);
    toolkit::open_window(" Toolkit probe ");
    if (mode == "events") {
        toolkit::set_reshape_callback(reshape);
        toolkit::set_mouse_callback(toolkit::MouseButton::left, toolkit::MouseAction::press,
                                    start_idle);
        toolkit::set_mouse_callback(toolkit::MouseButton::right, toolkit::MouseAction::press,
                                    stop_idle);
        toolkit::set_mouse_callback(toolkit::MouseButton::middle, toolkit::MouseAction::release,
                                    log_mouse);
        toolkit::set_mouse_callback(toolkit::MouseButton::left, toolkit::MouseAction::move,
                                    log_mouse);
        toolkit::set_mouse_callback(toolkit::MouseButton::right, toolkit::MouseAction::move,
                                    log_mouse);
        return toolkit::main_loop(display_events);
    }
    if (mode == "reshape-draws") {
        toolkit::set_reshape_callback(reshape_drawing);
        toolkit::set_mouse_callback(toolkit::MouseButton::middle, toolkit::MouseAction::press,
                                    log_mouse_and_wait);
        toolkit::set_mouse_callback(toolkit::MouseButton::middle, toolkit::MouseAction::release,
                                    log_mouse);
        return toolkit::main_loop(display_red);
    }
    toolkit::set_reshape_callback(view_box);
    return toolkit::main_loop(mode.rfind("cone", 0) == 0 ? display_cone : display_teapot);
}
