// The window, its OpenGL context and the web's platform in a web browser,
// on Emscripten's HTML5 API, under the loop every platform shares (loop.h,
// loop.cpp): the window is the page's <canvas id="canvas">, the context a
// WebGL 2 context on it, on which the web build's GL 1.1 library draws.
//
// The rounds of the loop are the browser's. main_loop reshapes once, asks
// for the first paint and hands control to the browser for good (the web
// Platform's run_loop; main never returns); from then on the browser calls
// in. Input is passed on to the loop as it comes, Escape ends the program;
// whatever gives the loop something to do (a repaint, the idle callback)
// asks for one animation frame (request_round), in which a round does what
// it does after a batch of events on the desktop: reshape if the size
// changed, then paint, or call the idle callback. At rest nothing is
// scheduled.
//
// Sizes: the canvas's CSS size is the window's size in logical pixels, its
// backing store that times the device pixel ratio, so that a scaled page
// stays sharp; reshapes and mouse positions count backing-store pixels
// (framebuffer pixels, as on a scaled Wayland output).
#include "toolkit.h"

#include "loop.h"
#include "platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

namespace toolkit {
namespace {

struct State {
    bool (*round)(bool may_wait) = nullptr;  // set once the browser has control
    // The size the page last reported, in CSS pixels (the window's) and in
    // backing-store pixels (the framebuffer's).
    int window_width = 0;
    int window_height = 0;
    int width_now = 0;
    int height_now = 0;
    // Where the mouse event being handled happened, in backing-store pixels.
    int cursor_x = 0;
    int cursor_y = 0;
};

State state;

// The browser's side: the canvas's listeners, its ResizeObserver and the
// one animation frame at a time, kept in Module.toolkit. Every call into
// the program goes through call, which lets the ExitStatus that ending the
// program throws stop there instead of reaching the browser as an error.
// Any other exception is a fault that ends the program too: nothing of it
// runs again, and the exception goes on to the page (its error event).

// The JavaScript in EM_JS is no C++: clang-format would split its
// operators (!== into != =), so each block is left as written.
// clang-format off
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
// clang-format on

// clang-format off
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
// clang-format on

// clang-format off
EM_JS(void, toolkit_web_set_backing_size, (int width, int height), {
    var canvas = Module.toolkit.canvas;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
});
// clang-format on

// clang-format off
EM_JS(void, toolkit_web_schedule_frame, (), {
    var toolkit = Module.toolkit;
    if (toolkit.frame) return;
    toolkit.frame = requestAnimationFrame(function() {
        toolkit.frame = 0;
        toolkit.call(_toolkit_web_frame);
    });
});
// clang-format on

// Nothing of the program runs once it has ended: its listeners go, and
// the frame it asked for.
// clang-format off
EM_JS(void, toolkit_web_close_canvas, (), {
    if (Module.toolkit) Module.toolkit.close();
});
// clang-format on

// The window's title is the page's: its heading, blanks and all, and the
// document's title, which the browser shows with blanks collapsed.
// clang-format off
EM_JS(void, toolkit_web_set_title, (const char* title), {
    var text = UTF8ToString(title);
    document.title = text;
    var heading = document.getElementById('title');
    if (heading) heading.textContent = text;
});
// clang-format on

// The page names the program (Module.thisProgram, which the runtime keeps
// as thisProgram); its messages begin with that name, as on the desktop.
// clang-format off
EM_JS(void, toolkit_web_program_name, (char* name, int size), {
    var program = String(thisProgram || 'program').split('/').pop();
    stringToUTF8(program, name, size);
});
// clang-format on

void create_context()
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = loop::settings().depth_bits > 0;
    attributes.stencil = false;
    attributes.antialias = false;
    // What was drawn stays in the canvas until it is drawn over, as in a
    // window's front buffer: a paint may draw only part of a frame.
    attributes.preserveDrawingBuffer = true;
    // The GL library draws with WebGL 2's core alone; enabling every
    // extension the browser offers, as Emscripten does by default, costs
    // the start-up tens of milliseconds of the browser's time.
    attributes.enableExtensionsByDefault = EM_FALSE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0)
        exit_with_error(
            "cannot create a WebGL 2 context: this browser has no WebGL 2, or it is turned off");
    emscripten_webgl_make_context_current(context);
}

// Rounds run in animation frames, one at a time: those asked for before
// the next frame make one round in it.
void request_round()
{
    if (state.round)
        toolkit_web_schedule_frame();
}

// Hands control to the browser: the canvas's listeners call in from now on,
// and the first round comes in the next animation frame.
void run_loop(bool (*round)(bool may_wait))
{
    state.round = round;
    toolkit_web_listen();
    request_round();
    emscripten_exit_with_live_runtime();
}

// A page has no connection to a display to lose.
bool connection_lost()
{
    return false;
}

// The window's members are GLFW's (window.cpp), which the web has not.
const Platform web_platform = {
    "Web",   0,        nullptr,       nullptr,         nullptr, nullptr, nullptr,
    nullptr, run_loop, request_round, connection_lost, nullptr, nullptr,
};

MouseButton to_button(int button)
{
    return MouseButton(button);
}

}  // namespace

// The browser's calls, named in the JavaScript above.
extern "C" {

EMSCRIPTEN_KEEPALIVE void toolkit_web_escape()
{
    window::end(0);
}

// button: the DOM's number (0 left, 1 middle, 2 right); pressed: 1 for a
// press, 0 for a release. A release counts only for a button pressed in
// the canvas, as a window system gives a window the release of a press it
// had.
EMSCRIPTEN_KEEPALIVE void toolkit_web_button(int button, int pressed, int x, int y)
{
    if (!pressed && !loop::button_held(to_button(button)))
        return;
    state.cursor_x = x;
    state.cursor_y = y;
    loop::mouse_button(to_button(button), pressed ? MouseAction::press : MouseAction::release);
}

EMSCRIPTEN_KEEPALIVE void toolkit_web_motion(int x, int y)
{
    state.cursor_x = x;
    state.cursor_y = y;
    loop::mouse_moved();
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
    loop::resized(width, height);
}

// One animation frame: one round.
EMSCRIPTEN_KEEPALIVE void toolkit_web_frame()
{
    state.round(false);
}

}  // extern "C"

namespace window {

void logical_size(int& width, int& height)
{
    width = state.window_width;
    height = state.window_height;
}

void framebuffer_size(int& width, int& height)
{
    width = state.width_now;
    height = state.height_now;
}

void cursor_position(int& x, int& y)
{
    x = state.cursor_x;
    y = state.cursor_y;
}

// The browser has delivered them already, each as it came.
bool take_in_events(bool)
{
    return true;
}

// The backing store takes a new size only here, just before the reshape
// and the paint that follows it in the same frame: resizing it clears it,
// and the browser would otherwise show it cleared until the next frame.
void prepare_reshape(int width, int height)
{
    toolkit_web_set_backing_size(width, height);
}

void finish_paint() {}

void close() {}

// Nothing of the program runs once it has ended: its listeners go, and
// the frame it asked for.
void end(int status)
{
    toolkit_web_close_canvas();
    emscripten_force_exit(status);
}

}  // namespace window

namespace platform {

// The page names the program (Module.thisProgram); its messages begin with
// that name, as on the desktop.
std::string program_name()
{
    char name[64];
    toolkit_web_program_name(name, sizeof name);
    return name;
}

}  // namespace platform

// Single and double buffering draw alike here (the browser shows the
// canvas only once the work of a frame or an event is done), and a page
// has no screen position to give: the window takes only the depth buffer
// and the size of what the program asked for.
void open_window(const char* title)
{
    const loop::Settings& settings = loop::settings();
    if (!toolkit_web_open_canvas(settings.width, settings.height))
        exit_with_error("cannot open a window: the page has no canvas with id \"canvas\"");
    toolkit_web_set_title(title);
    create_context();
    state.window_width = settings.width;
    state.window_height = settings.height;
    state.width_now = toolkit_web_backing_width();
    state.height_now = toolkit_web_backing_height();
    loop::window_opened(&web_platform);
}

// A swap, like a flush, has nothing left to do: see open_window.
void swap_buffers() {}

}  // namespace toolkit
