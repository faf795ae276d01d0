// Loaded with LD_PRELOAD into a program under measurement; the program
// itself carries no measuring code. Every program ends each frame with
// glFlush, and with Mesa's software rasteriser under Xvfb the flush also
// puts a single-buffered frame on the window, so the flush marks a frame;
// a double-buffered frame is on the window once the swap that follows it
// returns. The first frame is the first flush after the first glViewport:
// every program sets the viewport in its reshape callback before it draws,
// and the toolkit presents one cleared frame before the first reshape
// (toolkit/mesa_framebuffer.cpp), which is not the program's picture.
//
// BENCH_OUTPUT names the file the shim writes; BENCH_MODE chooses what:
//
//   first-frame  At the end of the first frame's glFlush (double-buffered:
//                of the buffer swap after it): the CLOCK_MONOTONIC time
//                of each interposed call's first entry ("<") and return
//                (">"), the object that called glFlush, the window the
//                program asked GLFW for (size, title, hints), the GL
//                renderer and GLFW's version string; then the process
//                ends at once with status 0.
//   frame-rate   Lets BENCH_WARMUP_FRAMES flushes pass, then counts flushes
//                for BENCH_MEASURE_MS milliseconds and writes the count and
//                the time they took; then ends the process the same way.
//
// Without BENCH_OUTPUT the shim only passes calls through.
#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Mode { pass_through, first_frame, frame_rate };

struct Stamp {
    const char* name;
    long long ns;
};

struct Hint {
    int hint;
    int value;
};

struct Shim {
    Mode mode = Mode::pass_through;
    const char* output = nullptr;
    long warmup_frames = 0;
    long long measure_ns = 0;

    Stamp stamps[64] = {};
    int stamp_count = 0;
    Hint hints[64] = {};
    int hint_count = 0;
    int window_width = 0;
    int window_height = 0;
    char window_title[256] = "";

    long frames = 0;
    long long counting_since = 0;
    void* flush_caller = nullptr;
    bool viewport_set = false;
    bool awaiting_swap = false;
};

Shim shim;

long long now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Records name the first time only; later calls of the same function are
// not part of start-up.
void stamp(const char* name)
{
    long long ns = now_ns();
    if (shim.mode != Mode::first_frame)
        return;
    for (int i = 0; i < shim.stamp_count; ++i)
        if (shim.stamps[i].name == name)
            return;
    if (shim.stamp_count < 64)
        shim.stamps[shim.stamp_count++] = {name, ns};
}

template <typename Function>
Function next(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "bench shim: no %s to forward to\n", name);
        std::_Exit(125);
    }
    Function function;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

__attribute__((constructor)) void start()
{
    const char* output = std::getenv("BENCH_OUTPUT");
    const char* mode = std::getenv("BENCH_MODE");
    if (!output || !mode)
        return;
    shim.output = output;
    if (std::strcmp(mode, "first-frame") == 0) {
        shim.mode = Mode::first_frame;
    } else if (std::strcmp(mode, "frame-rate") == 0) {
        shim.mode = Mode::frame_rate;
        const char* warmup = std::getenv("BENCH_WARMUP_FRAMES");
        const char* measure = std::getenv("BENCH_MEASURE_MS");
        shim.warmup_frames = warmup ? std::atol(warmup) : 0;
        shim.measure_ns = (measure ? std::atoll(measure) : 1000) * 1000000LL;
    }
    stamp("loaded");
}

[[noreturn]] void finish(FILE* file)
{
    std::fclose(file);
    std::_Exit(0);
}

FILE* open_output()
{
    FILE* file = std::fopen(shim.output, "w");
    if (!file) {
        std::fprintf(stderr, "bench shim: cannot write %s\n", shim.output);
        std::_Exit(126);
    }
    return file;
}

[[noreturn]] void report_first_frame()
{
    FILE* file = open_output();
    for (int i = 0; i < shim.stamp_count; ++i)
        std::fprintf(file, "stamp %s %lld\n", shim.stamps[i].name, shim.stamps[i].ns);
    Dl_info info;
    if (dladdr(shim.flush_caller, &info) && info.dli_fname)
        std::fprintf(file, "caller %s\n", info.dli_fname);
    for (int i = 0; i < shim.hint_count; ++i)
        std::fprintf(file, "hint 0x%x %d\n", shim.hints[i].hint, shim.hints[i].value);
    if (shim.window_width > 0)
        std::fprintf(file, "window %d %d %s\n", shim.window_width, shim.window_height,
                     shim.window_title);
    GLint depth_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    GLboolean double_buffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
    std::fprintf(file, "shown_by %s\n", shim.awaiting_swap ? "swap" : "flush");
    std::fprintf(file, "framebuffer %s %d\n", double_buffered ? "double" : "single", depth_bits);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    std::fprintf(file, "renderer %s\n", renderer ? reinterpret_cast<const char*>(renderer) : "?");
    std::fprintf(file, "gl_version %s\n", version ? reinterpret_cast<const char*>(version) : "?");
    std::fprintf(file, "glfw_version %s\n", next<const char* (*)()>("glfwGetVersionString")());
    finish(file);
}

}  // namespace

extern "C" {

void glFlush()
{
    static const auto real = next<void (*)()>("glFlush");
    if (shim.mode == Mode::first_frame && shim.viewport_set && !shim.awaiting_swap) {
        stamp("glFlush<");
        real();
        stamp("glFlush>");
        shim.flush_caller = __builtin_return_address(0);
        GLboolean double_buffered = GL_FALSE;
        glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
        if (!double_buffered)
            report_first_frame();
        shim.awaiting_swap = true;
        return;
    }
    real();
    if (shim.mode != Mode::frame_rate)
        return;
    ++shim.frames;
    if (shim.frames == shim.warmup_frames + 1) {
        shim.counting_since = now_ns();
        return;
    }
    if (shim.frames <= shim.warmup_frames + 1)
        return;
    long long elapsed = now_ns() - shim.counting_since;
    if (elapsed < shim.measure_ns)
        return;
    FILE* file = open_output();
    std::fprintf(file, "frames %ld\nelapsed_ns %lld\n", shim.frames - shim.warmup_frames - 1,
                 elapsed);
    finish(file);
}

// Two GL calls that mark the toolkit's steps before the first frame: it
// reads the stipple pattern back before the first reshape, and every
// reshape callback starts by setting the viewport.

void glGetPolygonStipple(GLubyte* mask)
{
    static const auto real = next<void (*)(GLubyte*)>("glGetPolygonStipple");
    stamp("glGetPolygonStipple<");
    real(mask);
    stamp("glGetPolygonStipple>");
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    static const auto real = next<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    stamp("glViewport<");
    real(x, y, width, height);
    stamp("glViewport>");
    shim.viewport_set = true;
}

// The GLFW calls of start-up, timed.

int glfwInit()
{
    static const auto real = next<int (*)()>("glfwInit");
    stamp("glfwInit<");
    int result = real();
    stamp("glfwInit>");
    return result;
}

void glfwWindowHint(int hint, int value)
{
    static const auto real = next<void (*)(int, int)>("glfwWindowHint");
    if (shim.hint_count < 64)
        shim.hints[shim.hint_count++] = {hint, value};
    real(hint, value);
}

GLFWwindow* glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor,
                             GLFWwindow* share)
{
    static const auto real =
        next<GLFWwindow* (*)(int, int, const char*, GLFWmonitor*, GLFWwindow*)>("glfwCreateWindow");
    shim.window_width = width;
    shim.window_height = height;
    std::snprintf(shim.window_title, sizeof shim.window_title, "%s", title ? title : "");
    stamp("glfwCreateWindow<");
    GLFWwindow* window = real(width, height, title, monitor, share);
    stamp("glfwCreateWindow>");
    return window;
}

void glfwMakeContextCurrent(GLFWwindow* window)
{
    static const auto real = next<void (*)(GLFWwindow*)>("glfwMakeContextCurrent");
    stamp("glfwMakeContextCurrent<");
    real(window);
    stamp("glfwMakeContextCurrent>");
}

void glfwSwapInterval(int interval)
{
    static const auto real = next<void (*)(int)>("glfwSwapInterval");
    stamp("glfwSwapInterval<");
    real(interval);
    stamp("glfwSwapInterval>");
}

void glfwSwapBuffers(GLFWwindow* window)
{
    static const auto real = next<void (*)(GLFWwindow*)>("glfwSwapBuffers");
    real(window);
    if (shim.awaiting_swap) {
        stamp("glfwSwapBuffers>");
        report_first_frame();
    }
}

void glfwShowWindow(GLFWwindow* window)
{
    static const auto real = next<void (*)(GLFWwindow*)>("glfwShowWindow");
    stamp("glfwShowWindow<");
    real(window);
    stamp("glfwShowWindow>");
}

void glfwWaitEvents()
{
    static const auto real = next<void (*)()>("glfwWaitEvents");
    stamp("glfwWaitEvents<");
    real();
    stamp("glfwWaitEvents>");
}

void glfwPollEvents()
{
    static const auto real = next<void (*)()>("glfwPollEvents");
    stamp("glfwPollEvents<");
    real();
    stamp("glfwPollEvents>");
}

}  // extern "C"
