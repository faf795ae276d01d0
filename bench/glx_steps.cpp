// The steps under both window libraries, timed one by one with Xlib and
// GLX directly: opening the display, the input method GLFW opens (after
// setting the character-type locale from the environment, as GLFW does),
// GLX's initialisation (which loads the driver), two ways of choosing a
// framebuffer configuration (querying every attribute GLFW compares of
// every configuration, or one glXChooseFBConfig call), window, context,
// and the first cleared frame. Prints "step milliseconds" lines.
//
//   bench_glx_steps WIDTH HEIGHT single|double DEPTH_BITS
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <time.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double mark = 0;

void step(const char* name)
{
    double now = now_ms();
    std::printf("%s %.3f\n", name, now - mark);
    mark = now;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT single|double DEPTH_BITS\n", argv[0]);
        return 2;
    }
    int width = std::atoi(argv[1]);
    int height = std::atoi(argv[2]);
    bool double_buffered = std::strcmp(argv[3], "double") == 0;
    int depth_bits = std::atoi(argv[4]);

    mark = now_ms();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    int screen = DefaultScreen(display);
    step("open_display");

    if (std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0)
        std::setlocale(LC_CTYPE, "");
    XIM input_method = XSupportsLocale() ? XOpenIM(display, nullptr, nullptr, nullptr) : nullptr;
    step("input_method");

    int error_base = 0;
    int event_base = 0;
    if (!glXQueryExtension(display, &error_base, &event_base))
        return 1;
    glXQueryExtensionsString(display, screen);
    step("glx_initialise");

    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    std::printf("configs %d\n", count);
    step("get_configs");

    // clang-format off
    const int compared[] = {GLX_RENDER_TYPE,     GLX_DRAWABLE_TYPE,    GLX_RED_SIZE,
                            GLX_GREEN_SIZE,      GLX_BLUE_SIZE,        GLX_ALPHA_SIZE,
                            GLX_DEPTH_SIZE,      GLX_STENCIL_SIZE,     GLX_ACCUM_RED_SIZE,
                            GLX_ACCUM_GREEN_SIZE, GLX_ACCUM_BLUE_SIZE, GLX_ACCUM_ALPHA_SIZE,
                            GLX_AUX_BUFFERS,     GLX_STEREO,           GLX_DOUBLEBUFFER,
                            GLX_SAMPLES,         GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB};
    // clang-format on
    long queries = 0;
    for (int i = 0; i < count; ++i)
        for (int attribute : compared) {
            int value = 0;
            glXGetFBConfigAttrib(display, configs[i], attribute, &value);
            ++queries;
        }
    std::printf("queries %ld\n", queries);
    step("query_every_config");

    // clang-format off
    const int wanted[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                          GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                          GLX_DEPTH_SIZE, depth_bits, GLX_DOUBLEBUFFER,
                          double_buffered ? True : False, None};
    // clang-format on
    int matching = 0;
    GLXFBConfig* chosen = glXChooseFBConfig(display, screen, wanted, &matching);
    if (!chosen || matching == 0)
        return 1;
    step("choose_config");

    XVisualInfo* visual = glXGetVisualFromFBConfig(display, chosen[0]);
    Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    Window window =
        XCreateWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0, visual->depth,
                      InputOutput, visual->visual, CWColormap | CWEventMask, &attributes);
    XStoreName(display, window, "bench glx steps");
    XMapWindow(display, window);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != MapNotify);
    step("window_mapped");

    GLXContext context = glXCreateNewContext(display, chosen[0], GLX_RGBA_TYPE, nullptr, True);
    if (!context)
        return 1;
    step("create_context");

    glXMakeContextCurrent(display, window, window, context);
    step("make_current");

    glClear(GL_COLOR_BUFFER_BIT | (depth_bits > 0 ? GL_DEPTH_BUFFER_BIT : 0));
    glFlush();
    step("first_frame");

    (void)input_method;
    std::fflush(stdout);
    std::_Exit(0);
}
