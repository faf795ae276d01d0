// The least a GLFW program does to show one frame: opens a window of the
// given size, title and display mode (on the window system and with the
// framebuffer the toolkit asks for), sets the viewport as a program's
// reshape callback does, clears, flushes, and then waits for events until
// it is closed.
// Start-up times of the programs are compared with this. With "triangle"
// it also draws one white triangle before the flush: the first primitive
// drawn in a context costs the rasteriser its first compilation, which
// every program pays and a bare clear does not.
//
//   bench_bare_glfw WIDTH HEIGHT single|double DEPTH_BITS TITLE [triangle]
#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit_hints.h"

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT single|double DEPTH_BITS TITLE [triangle]\n",
                     argv[0]);
        return 2;
    }
    int width = std::atoi(argv[1]);
    int height = std::atoi(argv[2]);
    bool double_buffered = std::strcmp(argv[3], "double") == 0;
    int depth_bits = std::atoi(argv[4]);
    const char* title = argv[5];
    bool triangle = argc == 7 && std::strcmp(argv[6], "triangle") == 0;

    hint_toolkit_platform();
    if (!glfwInit())
        return 1;
    hint_toolkit_framebuffer(double_buffered, depth_bits);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!window)
        return 1;
    glfwMakeContextCurrent(window);
    if (double_buffered)
        glfwSwapInterval(1);
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    glfwGetFramebufferSize(window, &framebuffer_width, &framebuffer_height);
    glViewport(0, 0, framebuffer_width, framebuffer_height);
    glClear(GL_COLOR_BUFFER_BIT | (depth_bits > 0 ? GL_DEPTH_BUFFER_BIT : 0));
    if (triangle) {
        glBegin(GL_TRIANGLES);
        glVertex2f(-0.5f, -0.5f);
        glVertex2f(0.5f, -0.5f);
        glVertex2f(0.0f, 0.5f);
        glEnd();
    }
    glFlush();
    if (double_buffered)
        glfwSwapBuffers(window);
    while (!glfwWindowShouldClose(window))
        glfwWaitEvents();
    return 0;
}
