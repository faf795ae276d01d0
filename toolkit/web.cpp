// The window, its OpenGL context and the event loop in a web browser, on
// Emscripten's HTML5 API: the window is the page's <canvas id="canvas">,
// the context a WebGL 2 context on it, on which the web build's GL 1.1
// library draws.
//
// The loop is the browser's. main_loop reshapes once, asks for the first
// paint and returns control to the browser for good (main never returns);
// from then on the browser calls in. Input is handled on the spot (Escape,
// the mouse handlers) or recorded (sizes), and whatever asks for drawing
// (a repaint, the idle callback) schedules one animation frame, in which
// the loop does what it does after a batch of events on the desktop:
// reshape if the size changed, then paint. At rest nothing is scheduled.
//
// Sizes: the canvas's CSS size is the window's size in logical pixels, its
// backing store that times the device pixel ratio, so that a scaled page
// stays sharp; reshapes and mouse positions count backing-store pixels
// (framebuffer pixels, as on a scaled Wayland output).
#include "toolkit.h"

#include <GL/gl.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>

namespace toolkit {
namespace {

struct State {
    int depth_bits = 0;
    int width = 300;  // the window's size as asked for, in CSS pixels
    int height = 300;
    DisplayFunc display = nullptr;
    ReshapeFunc reshape = nullptr;
    IdleFunc idle = nullptr;
    MouseFunc mouse[3][3] = {};  // [button][action]
    bool held[3] = {};           // buttons pressed in the canvas, not yet released
    bool looping = false;        // main_loop has handed control to the browser
    bool repaint_pending = false;
    // The size the page last reported, in CSS pixels (the window's) and in
    // backing-store pixels (the framebuffer's), and the one the reshape
    // callback last had.
    int window_width = 0;
    int window_height = 0;
    int width_now = 0;
    int height_now = 0;
    int reshaped_width = -1;
    int reshaped_height = -1;
};

State state;

// The browser's side: the canvas's listeners, its ResizeObserver and the
// one animation frame at a time, kept in Module.toolkit. Every call into
// the program goes through call, which lets the ExitStatus that ending the
// program throws stop there instead of reaching the browser as an error.
// Any other exception is a fault that ends the program too: nothing of it
// runs again, and the exception goes on to the page (its error event).

EM_JS(int, toolkit_web_open_canvas, (int width, int height), {
    var canvas = document.getElementById('canvas');
    if (!canvas) return 0;
    var toolkit = Module.toolkit = { canvas: canvas, frame: 0, removers: [] };
    toolkit.call = function(f) {
        try {
            f.apply(null, Array.prototype.slice.call(arguments, 1));
        } catch (e) {
            if (e && e.name === 'ExitStatus') return;
            toolkit.close();
            throw e;
        }
    };
    toolkit.close = function() {
        if (toolkit.frame) cancelAnimationFrame(toolkit.frame);
        toolkit.frame = 0;
        toolkit.removers.forEach(function(remove) { remove(); });
        toolkit.removers = [];
    };
    var box = canvas.parentElement;
    box.style.width = width + 'px';
    box.style.height = height + 'px';
    canvas.style.width = '100%';
    canvas.style.height = '100%';
    canvas.width = Math.round(width * window.devicePixelRatio);
    canvas.height = Math.round(height * window.devicePixelRatio);
    if (!canvas.hasAttribute('tabindex')) canvas.tabIndex = 0;
    canvas.focus({ preventScroll: true });
    return 1;
});

EM_JS(int, toolkit_web_backing_width, (), { return Module.toolkit.canvas.width; });
EM_JS(int, toolkit_web_backing_height, (), { return Module.toolkit.canvas.height; });

EM_JS(void, toolkit_web_listen, (), {
    var toolkit = Module.toolkit;
    var canvas = toolkit.canvas;
    function listen(target, type, handler) {
        target.addEventListener(type, handler);
        toolkit.removers.push(function() { target.removeEventListener(type, handler); });
    }
    function position(e) {
        var box = canvas.getBoundingClientRect();
        var x = box.width > 0 ? (e.clientX - box.left) * canvas.width / box.width : 0;
        var y = box.height > 0 ? (e.clientY - box.top) * canvas.height / box.height : 0;
        return [Math.floor(x), Math.floor(y)];
    }
    listen(canvas, 'keydown', function(e) {
        if (e.key !== 'Escape') return;
        e.preventDefault();
        toolkit.call(_toolkit_web_escape);
    });
    listen(canvas, 'mousedown', function(e) {
        if (e.button > 2) return;
        e.preventDefault();
        canvas.focus({ preventScroll: true });
        var at = position(e);
        toolkit.call(_toolkit_web_button, e.button, 1, at[0], at[1]);
    });
    listen(window, 'mouseup', function(e) {
        if (e.button > 2) return;
        var at = position(e);
        toolkit.call(_toolkit_web_button, e.button, 0, at[0], at[1]);
    });
    listen(window, 'mousemove', function(e) {
        var at = position(e);
        toolkit.call(_toolkit_web_motion, at[0], at[1]);
    });
    listen(canvas, 'contextmenu', function(e) { e.preventDefault(); });
    var observer = new ResizeObserver(function(entries) {
        var entry = entries[entries.length - 1];
        var css = entry.contentRect;
        var width, height;
        if (entry.devicePixelContentBoxSize) {
            width = entry.devicePixelContentBoxSize[0].inlineSize;
            height = entry.devicePixelContentBoxSize[0].blockSize;
        } else {
            width = Math.round(css.width * window.devicePixelRatio);
            height = Math.round(css.height * window.devicePixelRatio);
        }
        toolkit.call(_toolkit_web_resize, Math.round(css.width), Math.round(css.height), width,
                     height);
    });
    try {
        observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch (e) {
        observer.observe(canvas);
    }
    toolkit.removers.push(function() { observer.disconnect(); });
});

EM_JS(void, toolkit_web_set_backing_size, (int width, int height), {
    var canvas = Module.toolkit.canvas;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
});

EM_JS(void, toolkit_web_schedule_frame, (), {
    var toolkit = Module.toolkit;
    if (toolkit.frame) return;
    toolkit.frame = requestAnimationFrame(function() {
        toolkit.frame = 0;
        toolkit.call(_toolkit_web_frame);
    });
});

// Nothing of the program runs once it has ended: its listeners go, and
// the frame it asked for.
EM_JS(void, toolkit_web_close_canvas, (), {
    if (Module.toolkit) Module.toolkit.close();
});

// The window's title is the page's: its heading, blanks and all, and the
// document's title, which the browser shows with blanks collapsed.
EM_JS(void, toolkit_web_set_title, (const char* title), {
    var text = UTF8ToString(title);
    document.title = text;
    var heading = document.getElementById('title');
    if (heading) heading.textContent = text;
});

// The page names the program (Module.thisProgram, which the runtime keeps
// as thisProgram); its messages begin with that name, as on the desktop.
EM_JS(void, toolkit_web_program_name, (char* name, int size), {
    var program = String(thisProgram || 'program').split('/').pop();
    stringToUTF8(program, name, size);
});

[[noreturn]] void end(int status)
{
    toolkit_web_close_canvas();
    emscripten_force_exit(status);
}

[[noreturn]] void fail(const char* what)
{
    char name[64];
    toolkit_web_program_name(name, sizeof name);
    std::fprintf(stderr, "%s: %s\n", name, what);
    end(1);
}

// One unit to one logical pixel, as on the desktop: the viewport covers
// the whole backing store, the projection the CSS size.
void default_reshape(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width == 0 || height == 0 || state.window_width == 0 || state.window_height == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, state.window_width, 0, state.window_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Repaints asked for before the next animation frame make one paint in it.
void request_repaint()
{
    state.repaint_pending = true;
    if (state.looping)
        toolkit_web_schedule_frame();
}

// The backing store takes a new size only here, just before the reshape
// and the paint that follows it in the same frame: resizing it clears it,
// and the browser would otherwise show it cleared until the next frame.
void reshape_if_resized()
{
    if (state.width_now == state.reshaped_width && state.height_now == state.reshaped_height)
        return;
    toolkit_web_set_backing_size(state.width_now, state.height_now);
    state.reshaped_width = state.width_now;
    state.reshaped_height = state.height_now;
    state.reshape(state.width_now, state.height_now);
}

void paint()
{
    state.repaint_pending = false;
    reshape_if_resized();
    state.display();
}

bool dispatch_mouse(int button, MouseAction action, int x, int y)
{
    MouseFunc handler = state.mouse[button][int(action)];
    if (!handler)
        return false;
    handler({action, x, y, MouseButton(button)});
    return true;
}

void create_context()
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = state.depth_bits > 0;
    attributes.stencil = false;
    attributes.antialias = false;
    // What was drawn stays in the canvas until it is drawn over, as in a
    // window's front buffer: a paint may draw only part of a frame.
    attributes.preserveDrawingBuffer = true;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0)
        fail("cannot create a WebGL 2 context: this browser has no WebGL 2, or it is turned off");
    emscripten_webgl_make_context_current(context);
}

}  // namespace

// The browser's calls, named in the JavaScript above.
extern "C" {

EMSCRIPTEN_KEEPALIVE void toolkit_web_escape()
{
    end(0);
}

// pressed: 1 for a press, 0 for a release. A release counts only for a
// button pressed in the canvas, as a window system gives a window the
// release of a press it had.
EMSCRIPTEN_KEEPALIVE void toolkit_web_button(int button, int pressed, int x, int y)
{
    if (!pressed && !state.held[button])
        return;
    state.held[button] = pressed;
    if (dispatch_mouse(button, pressed ? MouseAction::press : MouseAction::release, x, y))
        request_repaint();
}

EMSCRIPTEN_KEEPALIVE void toolkit_web_motion(int x, int y)
{
    bool matched = false;
    for (int button = 0; button < 3; ++button)
        if (state.held[button])
            matched = dispatch_mouse(button, MouseAction::move, x, y) || matched;
    if (matched)
        request_repaint();
}

// The canvas's new size, as the page laid it out; the first report, as
// the page starts observing it, may well be the size it had.
EMSCRIPTEN_KEEPALIVE void toolkit_web_resize(int window_width, int window_height, int width,
                                             int height)
{
    if (window_width == state.window_width && window_height == state.window_height &&
        width == state.width_now && height == state.height_now)
        return;
    state.window_width = window_width;
    state.window_height = window_height;
    state.width_now = width;
    state.height_now = height;
    request_repaint();
}

// One animation frame: the idle callback where nothing was pending, then
// the paint anything asked for; another frame only while there is more to
// do.
EMSCRIPTEN_KEEPALIVE void toolkit_web_frame()
{
    if (!state.repaint_pending && state.idle)
        state.idle();
    if (state.repaint_pending)
        paint();
    if (state.repaint_pending || state.idle)
        toolkit_web_schedule_frame();
}

}  // extern "C"

// Single and double buffering draw alike here: the browser shows the
// canvas only once the work of a frame or an event is done.
void set_display_mode(Buffering, int depth_bits)
{
    state.depth_bits = depth_bits;
}

// A page has no screen position to give.
void set_window_position_size(int, int, int width, int height)
{
    state.width = width;
    state.height = height;
}

void open_window(const char* title)
{
    if (!toolkit_web_open_canvas(state.width, state.height))
        fail("cannot open a window: the page has no canvas with id \"canvas\"");
    toolkit_web_set_title(title);
    create_context();
    state.window_width = state.width;
    state.window_height = state.height;
    state.width_now = toolkit_web_backing_width();
    state.height_now = toolkit_web_backing_height();
    state.reshape = default_reshape;
    glClearColor(0, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void set_reshape_callback(ReshapeFunc reshape)
{
    state.reshape = reshape ? reshape : default_reshape;
}

void set_idle_callback(IdleFunc idle)
{
    state.idle = idle;
    if (idle && state.looping)
        toolkit_web_schedule_frame();
}

void set_mouse_callback(MouseButton button, MouseAction action, MouseFunc handler)
{
    state.mouse[int(button)][int(action)] = handler;
}

int main_loop(DisplayFunc display)
{
    state.display = display;
    reshape_if_resized();
    state.looping = true;
    toolkit_web_listen();
    request_repaint();
    emscripten_exit_with_live_runtime();
}

// A swap, like a flush, has nothing left to do: see set_display_mode.
void swap_buffers() {}

void exit_with_error(const char* what)
{
    fail(what);
}

}  // namespace toolkit
