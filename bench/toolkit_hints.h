// What the toolkit asks GLFW for (toolkit/linux.cpp, toolkit/window.cpp),
// asked the same way by the bare GLFW programs it is compared with.
#pragma once

#include <GLFW/glfw3.h>

#include "../toolkit/glfw_platforms.h"

// Before glfwInit: the window system. GLFW 3.4 and later, left to itself,
// tries Wayland before X11; the toolkit names X11 to it where no Wayland
// compositor can be reached, as on the benchmarks' Xvfb. GLFW 3.3 takes no such
// hint (its X11 build is X11 alone).
inline void hint_toolkit_platform()
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    glfwGetVersion(&major, &minor, &revision);
    if (major > 3 || (major == 3 && minor >= 4))
        glfwInitHint(glfw34::platform_hint, glfw34::platform_x11);
}

// Before glfwCreateWindow: 8-bit RGB, no alpha or stencil, the given
// buffering and depth bits, resizable.
inline void hint_toolkit_framebuffer(bool double_buffered, int depth_bits)
{
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, depth_bits);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_DOUBLEBUFFER, double_buffered ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
}
