// The window the toolkit asks GLFW for (toolkit/window.cpp), asked the same
// way by the bare GLFW programs it is compared with: 8-bit RGB, no alpha or
// stencil, the given buffering and depth bits, resizable.
#pragma once

#include <GLFW/glfw3.h>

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
