// The least a page does to show one WebGL 2 frame: creates a context on
// its canvas with the toolkit's attributes (no alpha, a depth buffer where asked, no
// antialiasing, the drawing buffer preserved), gives the canvas's backing
// store the given size times the device pixel ratio, and in the next
// animation frame sets the viewport, clears and flushes, as a program's
// reshape and first paint do. It then hands control to the browser and
// does nothing more. The programs' start-up on the web is compared with
// this page's (bare_web.html). With "triangle" it also draws one white
// triangle with a shader of its own before the flush: the first shaders
// and the first draw in a context cost the renderer compilations, which
// every program pays and a bare clear does not. Its context enables every
// extension the browser offers, as Emscripten's does by default; with
// "no-extensions" it enables none, as the toolkit's.
//
//   arguments: WIDTH HEIGHT DEPTH_BITS [triangle | no-extensions] (CSS
//   pixels; 0 for no depth buffer)
#include <emscripten.h>
#include <emscripten/html5.h>
#include <webgl/webgl1.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int width = 0;
int height = 0;
bool triangle = false;

GLuint compiled(GLenum kind, const char* source)
{
    GLuint shader = emscripten_glCreateShader(kind);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    return shader;
}

void draw_triangle()
{
    GLuint program = emscripten_glCreateProgram();
    emscripten_glAttachShader(program, compiled(GL_VERTEX_SHADER,
                                                "#version 300 es\n"
                                                "in vec2 at;\n"
                                                "void main() {\n"
                                                "  gl_Position = vec4(at, 0, 1);\n"
                                                "}\n"));
    emscripten_glAttachShader(program, compiled(GL_FRAGMENT_SHADER,
                                                "#version 300 es\n"
                                                "precision mediump float;\n"
                                                "out vec4 colour;\n"
                                                "void main() {\n"
                                                "  colour = vec4(1);\n"
                                                "}\n"));
    emscripten_glBindAttribLocation(program, 0, "at");
    emscripten_glLinkProgram(program);
    GLint linked = GL_FALSE;
    emscripten_glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        std::fprintf(stderr, "bare_web: the triangle's shaders do not link\n");
    emscripten_glUseProgram(program);
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    GLuint buffer = 0;
    emscripten_glGenBuffers(1, &buffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    emscripten_glEnableVertexAttribArray(0);
    emscripten_glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    emscripten_glDrawArrays(GL_TRIANGLES, 0, 3);
}

EM_BOOL first_frame(double, void*)
{
    emscripten_glViewport(0, 0, width, height);
    emscripten_glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    emscripten_glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (triangle)
        draw_triangle();
    emscripten_glFlush();
    return EM_FALSE;  // one frame: at rest from then on
}

}  // namespace

int main(int argc, char** argv)
{
    const char* option = argc == 5 ? argv[4] : "";
    if ((argc != 4 && argc != 5) || (argc == 5 && std::strcmp(option, "triangle") != 0 &&
                                     std::strcmp(option, "no-extensions") != 0)) {
        std::fprintf(stderr,
                     "usage: bare_web WIDTH HEIGHT DEPTH_BITS [triangle | no-extensions]\n");
        return 2;
    }
    triangle = std::strcmp(option, "triangle") == 0;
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
    attributes.enableExtensionsByDefault = std::strcmp(option, "no-extensions") != 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0) {
        std::fprintf(stderr, "bare_web: cannot create a WebGL 2 context\n");
        return 1;
    }
    emscripten_webgl_make_context_current(context);
    emscripten_request_animation_frame(first_frame, nullptr);
    emscripten_exit_with_live_runtime();
}
