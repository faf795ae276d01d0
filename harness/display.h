// The window system's side of a test: a private display server, and what a
// user and a window manager do there. One implementation per window system,
// each a library of its own with only its own dependencies: x11_display.h
// (Xvfb), wayland_display.h (a headless sway) and browser_display.h (a
// headless Chromium). chosen_display.h picks
// one for the test suites; nothing else knows which.
#pragma once

#include "image.h"
#include "process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// Whether a new server offers programs OpenGL: each window system's
// start_*_display takes it.
enum class Gl { offered, missing };

enum class Button { left = 1, middle = 2, right = 3 };

// The colour the display shows where no program has painted (the X root
// window's, the compositor's background), and which no program draws.
inline constexpr uint32_t unpainted_colour = 0x01fe03;
inline constexpr Rgb unpainted_rgb = {
    int(unpainted_colour >> 16), int(unpainted_colour >> 8 & 0xff), int(unpainted_colour & 0xff)};

// A window as the display knows it; 0 is none.
using WindowId = uint64_t;

struct Point {
    int x = 0;
    int y = 0;
};

// The frame buffer a window's GL context draws into.
struct FrameBufferFormat {
    bool rgba = false;
    bool double_buffered = false;
    int depth_bits = 0;
    int alpha_bits = 0;
    int stencil_bits = 0;
    int accumulation_bits = 0;  // of its red channel
};

// What a test can need that a place to run the programs may lack: their
// display, the runner they start through (HARNESS_RUNNER) or the GL
// driver. Flags, so that a test names all it needs in one question
// (DisplayServer::cannot_test).
enum class Needs : unsigned {
    // what a program draws into a single-buffered window's front buffer,
    // shown (where it cannot be, the toolkit gives the window a
    // double-buffered one and presents its frames)
    front_buffer = 1u << 0,
    // another client destroying a program's window, so that the server
    // refuses the program's next request on it
    destroying_window = 1u << 1,
    minimising = 1u << 2,  // a window minimised and restored
    // a window resized while its program is held inside a callback
    resizing_held_program = 1u << 3,
    // the picture drawn while minimised, and the repaint after
    minimised_frame = 1u << 4,
    // a pixel whose centre lies exactly on an edge two triangles share
    // drawn by one of them, as GL's rules say
    shared_edges_drawn = 1u << 5,
    close_box = 1u << 6,  // a close box the user can press on the window
    // a program started with its standard descriptors closed
    closed_descriptors = 1u << 7,
    // a program outliving its display, to be told it has lost it
    losing_display = 1u << 8,
    // vertices placed in the window to a 256th of a pixel or finer (8
    // subpixel bits, as Mesa's rasterisers): interpolated colours then
    // follow the exact corners to a step
    fine_subpixel_precision = 1u << 9,
};
constexpr Needs operator|(Needs a, Needs b)
{
    return Needs(unsigned(a) | unsigned(b));
}

// What a place to run the programs cannot give: the needs it lacks, and
// why, naming what stands in the way.
struct Limit {
    Needs lacks;
    std::string why;
};
using Limits = std::vector<Limit>;

// The reasons of those limits that lack any of needs, joined by "; ";
// empty if none does: DisplayServer::cannot_test's answer, and a
// display's failure when it is asked for what it lacks.
std::string reasons(const Limits& limits, Needs needs);

class Display {
public:
    virtual ~Display() = default;

    // What a program needs in its environment to connect here.
    virtual Environment environment() const = 0;
    // Where programs are no processes of their own (a browser's pages):
    // starts the one at path with args, and returns the command of a
    // stand-in process for it, which lives while it runs, writes its
    // messages on stderr and exits with its status. Nothing elsewhere: the
    // program runs itself.
    virtual std::optional<std::vector<std::string>> stand_in(const std::string& path,
                                                             const std::vector<std::string>& args)
    {
        (void)path;
        (void)args;
        return {};
    }
    // The CPU time the window's program has used, in seconds, where it is
    // no process of its own (a page's task time); nothing elsewhere.
    virtual std::optional<double> program_cpu_seconds(WindowId) { return {}; }
    // Ends the server at once, as when a display goes away.
    virtual void stop() = 0;

    // The shown top-level window with exactly this title that process pid
    // made, or 0. A window outlives its program for a moment (until the
    // server has taken in that the program's connection is gone), so the
    // title alone can name the window of a program that has just ended.
    virtual WindowId find_window(const std::string& title, int pid) = 0;
    // The window's client area, in the display's pixels (on a scaled
    // output, its framebuffer's); empty while it is not shown.
    virtual Image grab(WindowId window) = 0;
    // Where the client area's top-left pixel is on the screen.
    virtual Point client_origin(WindowId window) = 0;
    // The format of the window's frame buffer, as the window system gives
    // it to the program's GL; nothing where this display cannot tell.
    virtual std::optional<FrameBufferFormat> frame_buffer_format(WindowId) { return {}; }
    // The RGBA formats its GL offers windows (GLX's on X11, EGL's on
    // Wayland), which a program's display mode chooses from; none where
    // this display cannot tell.
    virtual std::vector<FrameBufferFormat> offered_frame_buffer_formats() { return {}; }

    // Input; positions are client pixels from the top-left.
    virtual void move_to(WindowId window, int x, int y) = 0;
    virtual void press(Button button) = 0;
    virtual void release(Button button) = 0;
    virtual void key_escape(WindowId window) = 0;

    // The window manager's part.
    virtual void close_box(WindowId window) = 0;
    virtual void resize(WindowId window, int width, int height) = 0;
    virtual void set_iconic(WindowId window, bool iconic) = 0;
    // What a broken or hostile client can do: change the window's state,
    // which its program then asks the server about, and destroy the window
    // before the program can ask, so that the server refuses the request.
    virtual void destroy_window(WindowId window) = 0;
    // What of Needs this display lacks, and why; none by default.
    virtual Limits limits() const { return {}; }

    // Returns once the window's program has handled everything sent to it
    // before and painted what that asked for, where the window system can
    // tell; otherwise at once. Gives up when still_running turns false.
    virtual void sync_with(WindowId window, const std::function<bool()>& still_running) = 0;

    // While the clients are held the server serves only the harness, so a
    // program that draws as fast as it can waits at its next frame however
    // long the harness itself is kept from running on a busy machine. Input
    // sent meanwhile is delivered. Where a display cannot hold its clients
    // these do nothing: there the compositor paces a program's frames to
    // its output (Wayland).
    virtual void hold_clients() {}
    virtual void release_clients() {}
    // Between two looks at a window: a brief pause, or while the clients are
    // held, a moment of the server's own time for them, a frame or a few.
    virtual void between_looks() { pause_briefly(); }
};

}  // namespace harness
