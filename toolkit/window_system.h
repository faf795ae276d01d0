// A window system as the toolkit drives it on Linux, where one binary runs
// on X11 or natively on Wayland: its answers to platform.h's questions.
// x11.cpp and wayland.cpp each give one; linux.cpp chooses between them
// once, as GLFW starts.
#pragma once

struct GLFWwindow;

namespace toolkit {

struct WindowSystem {
    // GLFW 3.4's GLFW_PLATFORM_* value for it, which names it to GLFW's
    // platform hint.
    int glfw_platform;
    // The variable that names a display of it to programs.
    const char* display_variable;
    // A function only GLFW 3.3's build for this window system exports:
    // 3.3 came as one library per window system.
    const char* glfw_3_3_export;
    // Called once GLFW has started (platform::init).
    void (*watch_for_display_errors)();
    void (*set_creating_window)(bool creating);
    void (*prepare_window)(GLFWwindow* window);
    bool (*connection_lost)();
    bool (*has_front_buffer)();
    void (*take_in_events_sent_with_resize)();
};

extern const WindowSystem x11_window_system;
extern const WindowSystem wayland_window_system;

}  // namespace toolkit
