// Drives real program binaries in real windows on a private Xvfb server:
// start a server, start a program, act on its window, look at its pixels.
// All X11 details stay in here.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace harness {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

// 8-bit value a colour-buffer channel holds for an intensity in [0, 1].
int channel(double intensity);
Rgb rgb(double r, double g, double b);

// A window's pixels. Coordinates follow OpenGL's window convention:
// (0, 0) is the bottom-left pixel and y grows upward.
class Image {
public:
    Image() = default;
    Image(int width, int height, std::vector<uint32_t> pixels);
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    Rgb at(int x, int y) const;
    bool operator==(const Image& other) const;
    bool operator!=(const Image& other) const { return !(*this == other); }
    void save_png(const std::string& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;  // 0xRRGGBB, top row first
};

// A private Xvfb with a 24-bit screen, on a display number it picks itself.
class XServer {
public:
    enum class Gl { offered, missing };
    explicit XServer(Gl gl = Gl::offered);
    ~XServer();
    // Ends the server at once, as when a display goes away.
    void stop();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display_name() const { return name_; }
    struct Connection;
    Connection& connection() { return *connection_; }

private:
    void end_server();

    int pid_ = -1;
    std::string name_;
    std::unique_ptr<Connection> connection_;
};

enum class Button { left = 1, middle = 2, right = 3 };

// One running program and its top-level window. Programs run with Mesa's
// GL error reporting on, so errors() shows any GL error they make.
class Program {
public:
    // Starts path with DISPLAY set to the server.
    Program(XServer& server, const std::string& path, std::vector<std::string> args = {});
    // Starts path with DISPLAY set to display, or unset if display is empty;
    // for failures before any window exists.
    Program(const std::string& display, const std::string& path);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits for the window with exactly this title to be mapped.
    void find_window(const std::string& title, milliseconds deadline = milliseconds(10000));

    Image grab();
    // A frame unchanged over a quiet period; throws if none within deadline.
    Image settled_frame(milliseconds deadline = milliseconds(10000));
    // The first frame different from before; throws if none within deadline.
    Image next_frame(const Image& before, milliseconds deadline = milliseconds(10000));
    // Waits for a frame different from before, then for it to settle.
    Image changed_frame(const Image& before, milliseconds deadline = milliseconds(10000));

    // Input through XTest; positions are client pixels from the top-left.
    void move_to(int x, int y);
    void press(Button button);
    void release(Button button);
    void click(Button button);
    void key_escape();
    // The window manager's part.
    void close_box();
    void resize(int width, int height);
    void set_iconic(bool iconic);

    // Exit status once the process ends; throws if it has not within deadline.
    int wait_exit(milliseconds deadline = milliseconds(10000));
    bool running();
    // CPU time the process has used, in seconds.
    double cpu_seconds();
    int pid() const { return pid_; }

    // Everything the program wrote so far.
    std::string output();
    std::string errors();
    // Waits until output() contains text at or after offset from; returns
    // false at the deadline.
    bool wait_for_output(const std::string& text, milliseconds deadline = milliseconds(10000),
                         size_t from = 0);

private:
    void start(const std::string& display, const std::string& path, std::vector<std::string> args);
    void drain();

    XServer* server_ = nullptr;
    int pid_ = -1;
    int status_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_;
    std::string err_;
    unsigned long window_ = 0;
};

}  // namespace harness
