// GLFW 3.4's platform hint and the values that name a window system to it,
// written once here for the toolkit, the harness and the benchmarks: they
// build against GLFW 3.3's headers too, which lack them, and ask the
// library they run with (glfwGetVersion, glfwPlatformSupported). Against
// 3.4's headers they are checked against its own names.
#pragma once

#include <GLFW/glfw3.h>

namespace glfw34 {

inline constexpr int platform_hint = 0x00050003;  // GLFW_PLATFORM
inline constexpr int platform_win32 = 0x00060001;
inline constexpr int platform_wayland = 0x00060003;
inline constexpr int platform_x11 = 0x00060004;

#ifdef GLFW_PLATFORM
static_assert(GLFW_PLATFORM == platform_hint);
static_assert(GLFW_PLATFORM_WIN32 == platform_win32);
static_assert(GLFW_PLATFORM_WAYLAND == platform_wayland);
static_assert(GLFW_PLATFORM_X11 == platform_x11);
#endif

}  // namespace glfw34
