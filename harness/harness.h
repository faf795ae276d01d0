// Drives real program binaries in real windows on a private display server:
// start a server, start a program, act on its window, look at its pixels.
// The window system's details stay in the Display behind DisplayServer.
// The test suites' server, on the display HARNESS_DISPLAY names, is
// chosen_display.h's Server.
#pragma once

#include "display.h"
#include "image.h"
#include "process.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// A private display server, and the programs' way to it.
class DisplayServer {
public:
    // A server of this display, such as start_bare_x11_display's.
    explicit DisplayServer(std::unique_ptr<Display> display);
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    // Ends the server at once, as when a display goes away.
    void stop() { display_->stop(); }
    Display& display() { return *display_; }
    Environment environment() const { return display_->environment(); }
    // Why a test that needs these cannot hold here, as the display, the
    // runner (HARNESS_RUNNER) and the GL driver each say, their reasons
    // joined by "; "; empty where it can. For GTEST_SKIP.
    std::string cannot_test(Needs needs) const;

private:
    std::unique_ptr<Display> display_;
};

// Holds the server's clients (Display::hold_clients) while it lives: for
// counting the frames of a program that animates as fast as it can. While
// held, a wait for a frame lets them on a moment at a time between looks
// (Display::between_looks), and input still arrives, but a program cannot be
// synced or settled.
class HeldClients {
public:
    explicit HeldClients(DisplayServer& server) : display_(server.display())
    {
        display_.hold_clients();
    }
    ~HeldClients() { display_.release_clients(); }
    HeldClients(const HeldClients&) = delete;
    HeldClients& operator=(const HeldClients&) = delete;

private:
    Display& display_;
};

// The depths a display mode asking for requested depth bits (and, as the
// toolkit's do, for no alpha, stencil or accumulation buffer) may get on
// this server: of the formats its GL offers without those buffers, the
// depths nearest to requested, never none where some were asked for (more
// than one where two are as near). Empty where the display cannot tell.
std::vector<int> nearest_offered_depths(DisplayServer& server, int requested);

// Whether the frame shows a picture: hardly any of the display's own
// background showing through.
bool is_painted(const Image& frame);

// Programs run through this command when HARNESS_RUNNER names one (the
// Windows build's runner under Wine); empty otherwise.
std::string runner();

// One running program and its top-level window. Programs run with Mesa's
// GL error reporting on, so errors() shows any GL error they make.
class Program {
public:
    Program(DisplayServer& server, const std::string& path, std::vector<std::string> args = {});
    // Starts path with only this environment changed and no server of its
    // own: for failures before any window exists.
    Program(const Environment& environment, const std::string& path);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits for the window with exactly this title to be shown.
    void find_window(const std::string& title);

    Image grab();
    // Returns once the program has handled everything sent to it so far
    // and painted what that asked for, where the window system can tell
    // (X11, Wayland); at once elsewhere. Under Wine (X11 through the
    // runner) the paint may still be under way.
    void sync();
    // A painted frame unchanged over a quiet period, after sync(). Where the
    // window system cannot sync, a program can pause mid-work longer than
    // that on a busy machine, so where the final picture is known,
    // wait_for_frame is the one to use.
    Image settled_frame();
    // The first frame different from before.
    Image next_frame(const Image& before);
    // Waits for a frame different from before, then for it to settle.
    Image changed_frame(const Image& before);
    // The first frame for which wanted is true; fails, showing what was
    // last seen, if none comes before the hang deadline.
    Image wait_for_frame(const std::function<bool(const Image&)>& wanted, const std::string& what);
    Image wait_for_frame(const Image& expected);

    // Input; positions are client pixels from the top-left.
    void move_to(int x, int y);
    void press(Button button);
    void release(Button button);
    void click(Button button);
    void key_escape();
    // The window manager's part.
    void close_box();
    void resize(int width, int height);
    void set_iconic(bool iconic);
    // Another client's doing (Display::destroy_window).
    void destroy_window();
    // Where the client area's top-left pixel is on the screen.
    Point client_origin();
    // The window's frame buffer format; nothing where the display cannot
    // tell.
    std::optional<FrameBufferFormat> frame_buffer_format();

    // Exit status once the process ends.
    int wait_exit();
    bool running();
    // CPU time the program has used, in seconds: its process's, or where
    // the display runs it otherwise, what the display counts (a page's
    // task time).
    double cpu_seconds();
    int pid() const { return pid_; }

    // Writes to the program's standard input.
    void send_input(const std::string& text);
    // Everything the program wrote so far.
    std::string output();
    std::string errors();
    // Waits until output() contains text at or after offset from; false if
    // it has not by the hang deadline.
    bool wait_for_output(const std::string& text, size_t from = 0);

private:
    void start(const Environment& environment, const std::string& path,
               std::vector<std::string> args);
    void drain();
    std::string ended(const std::string& when = "");
    Display& display();

    DisplayServer* server_ = nullptr;
    int pid_ = -1;
    int status_ = -1;
    int in_fd_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_;
    std::string err_;
    WindowId window_ = 0;
};

}  // namespace harness
