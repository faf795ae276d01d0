#include "wayland_egl_formats.h"

#include "fail.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace harness {
namespace {

// The RGBA configurations for windows with OpenGL that EGL offers on the
// compositor at socket_path, as GLFW chooses from them, each written to fd
// as its depth, alpha and stencil sizes.
void write_egl_formats(const std::string& socket_path, int fd)
{
    wl_display* connection = wl_display_connect(socket_path.c_str());
    if (!connection)
        return;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, connection, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return;
    EGLint count = 0;
    eglGetConfigs(display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(size_t(std::max(count, 0)));
    eglGetConfigs(display, configs.data(), count, &count);
    for (EGLConfig config : configs) {
        auto value = [&](EGLint attribute) {
            EGLint result = 0;
            eglGetConfigAttrib(display, config, attribute, &result);
            return result;
        };
        if (value(EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER &&
            (value(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) &&
            (value(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT))
            dprintf(fd, "%d %d %d\n", value(EGL_DEPTH_SIZE), value(EGL_ALPHA_SIZE),
                    value(EGL_STENCIL_SIZE));
    }
}

}  // namespace

// EGL is asked in a child process, as the X11 side asks GLX over the
// protocol, so that no GL driver is loaded into the harness's process (a
// leak checker there would see what the driver keeps once eglTerminate
// has unloaded it). A window surface always has a back buffer.
std::vector<FrameBufferFormat> egl_formats(const std::string& socket_path)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        fail("pipe failed");
    const int pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        write_egl_formats(socket_path, pipe_fds[1]);
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(pipe_fds[0]);
    waitpid(pid, nullptr, 0);
    std::vector<FrameBufferFormat> formats;
    std::istringstream lines(text);
    for (int depth, alpha, stencil; lines >> depth >> alpha >> stencil;)
        formats.push_back({true, true, depth, alpha, stencil, 0});
    return formats;
}

}  // namespace harness
