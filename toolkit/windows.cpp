// Windows through GLFW's Win32 build.
#include "glfw_platforms.h"
#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace toolkit::platform {

// The executable's file name without its directory and ".exe", in UTF-8.
std::string program_name()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return "program";
    std::wstring name(path, length);
    name.erase(0, name.find_last_of(L"\\/") + 1);
    const std::wstring suffix = L".exe";
    if (name.size() > suffix.size() &&
        CompareStringOrdinal(name.c_str() + name.size() - suffix.size(), int(suffix.size()),
                             suffix.c_str(), int(suffix.size()), TRUE) == CSTR_EQUAL)
        name.erase(name.size() - suffix.size());
    int bytes = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string utf8(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), utf8.data(), bytes, nullptr,
                        nullptr);
    return utf8.empty() ? "program" : utf8;
}

namespace {

void watch_for_display_errors() {}

void set_creating_window(bool) {}

void prepare_window(GLFWwindow*) {}

bool connection_lost()
{
    return false;
}

bool has_front_buffer()
{
    return true;
}

// Windows makes the paint a resize asks for (WM_PAINT) once the queue is
// otherwise empty, so the same round of GLFW's polling takes it in.
void take_in_events_sent_with_resize() {}

// A Windows program has no connection to a display server to lose, and no
// GL driver there reads the window back to draw into its front buffer.
const Platform win32_platform = {
    "Win32",
    glfw34::platform_win32,
    nullptr,
    nullptr,
    nullptr,
    watch_for_display_errors,
    set_creating_window,
    prepare_window,
    run_in_place,
    nullptr,
    connection_lost,
    has_front_buffer,
    take_in_events_sent_with_resize,
};

}  // namespace

// Win32 is GLFW's one window system here.
const Platform* start(std::string&)
{
    return glfwInit() == GLFW_TRUE ? &win32_platform : nullptr;
}

}  // namespace toolkit::platform
