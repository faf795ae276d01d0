// The least a page does to show one WebGL 2 frame: creates a context on
// its canvas as the toolkit does (no alpha, a depth buffer where asked, no
// antialiasing, the drawing buffer preserved), gives the canvas's backing
// store the given size times the device pixel ratio, and in the next
// animation frame sets the viewport, clears and flushes, as a program's
// reshape and first paint do. It then hands control to the browser and
// does nothing more. The programs' start-up on the web is compared with
// this page's (bare_web.html).
//
//   arguments: WIDTH HEIGHT DEPTH_BITS (CSS pixels; 0 for no depth buffer)
#include <emscripten.h>
#include <emscripten/html5.h>
#include <webgl/webgl1.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int width = 0;
int height = 0;

EM_BOOL first_frame(double, void*)
{
    emscripten_glViewport(0, 0, width, height);
    emscripten_glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    emscripten_glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    emscripten_glFlush();
    return EM_FALSE;  // one frame: at rest from then on
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bare_web WIDTH HEIGHT DEPTH_BITS\n");
        return 2;
    }
    double ratio = emscripten_get_device_pixel_ratio();
    width = int(std::lround(std::atoi(argv[1]) * ratio));
    height = int(std::lround(std::atoi(argv[2]) * ratio));
    emscripten_set_canvas_element_size("#canvas", width, height);

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = std::atoi(argv[3]) > 0;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.preserveDrawingBuffer = true;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0) {
        std::fprintf(stderr, "bare_web: cannot create a WebGL 2 context\n");
        return 1;
    }
    emscripten_webgl_make_context_current(context);
    emscripten_request_animation_frame(first_frame, nullptr);
    emscripten_exit_with_live_runtime();
}
