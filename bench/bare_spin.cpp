// The toolkit calls spincube makes, answered by a bare GLFW loop, so that
// bench_bare_spin is spincube's own source (color/spincube/spincube.cpp:
// its set-up, reshape, drawing and step) on this loop instead of the
// toolkit's. The same framebuffer is asked for; the loop polls events and
// calls the idle callback once per turn, as the toolkit's does, and does
// nothing else: no input handling, no repaint bookkeeping, no stipple
// refresh. spincube's frame rate is compared with this.
//
// The window is titled as the program asks with " (bare loop)" added and
// placed just right of where it asks, so that both can run in view at once.
//
//   bench_bare_spin
#include <toolkit.h>

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit_hints.h"

namespace toolkit {
namespace {

Buffering buffering = Buffering::single;
int depth_bits = 0;
int window_x = 0;
int window_y = 0;
int window_width = 300;
int window_height = 300;
GLFWwindow* window = nullptr;
ReshapeFunc reshape = nullptr;
IdleFunc idle = nullptr;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(1);
}

}  // namespace

void set_display_mode(Buffering wanted_buffering, int wanted_depth_bits)
{
    buffering = wanted_buffering;
    depth_bits = wanted_depth_bits;
}

void set_window_position_size(int x, int y, int width, int height)
{
    window_x = x;
    window_y = y;
    window_width = width;
    window_height = height;
}

void open_window(const char* title)
{
    hint_toolkit_platform();
    if (!glfwInit())
        fail("cannot open the display");
    hint_toolkit_framebuffer(buffering == Buffering::double_buffered, depth_bits);
    std::string own_title = std::string(title) + " (bare loop)";
    window = glfwCreateWindow(window_width, window_height, own_title.c_str(), nullptr, nullptr);
    if (!window)
        fail("cannot create an OpenGL window");
    glfwSetWindowPos(window, window_x + window_width, window_y);
    glfwMakeContextCurrent(window);
    if (buffering == Buffering::double_buffered)
        glfwSwapInterval(1);
}

void set_reshape_callback(ReshapeFunc wanted)
{
    reshape = wanted;
}

void set_idle_callback(IdleFunc wanted)
{
    idle = wanted;
}

// A bare loop takes no input.
void set_mouse_callback(MouseButton, MouseAction, MouseFunc) {}

int main_loop(DisplayFunc display)
{
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    if (reshape)
        reshape(width, height);
    display();
    while (!glfwWindowShouldClose(window)) {
        glfwPollEvents();
        if (idle)
            idle();
        else
            glfwWaitEvents();
    }
    return 0;
}

void swap_buffers()
{
    glfwSwapBuffers(window);
}

}  // namespace toolkit
