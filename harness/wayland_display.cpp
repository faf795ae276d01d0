// The Wayland side: a private sway on its headless backend as compositor
// and window manager, windows found by title in sway's tree, pictures
// through screen copies, the pointer through a virtual pointer, Escape
// through wtype. The same binaries run natively on Wayland: with the
// system's GLFW where it can (3.4 and later), otherwise with a private
// copy of GLFW 3.3's Wayland build first on their library path.
#include "wayland_display.h"
#include "fail.h"
#include "process.h"
#include "wayland_client.h"
#include "wayland_egl_formats.h"
#include "wayland_event_wait.h"
#include "wayland_socket_backlog.h"
#include "wayland_sway.h"

#include "../toolkit/glfw_platforms.h"

#include <linux/input-event-codes.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace harness {
namespace {

// The output's mode: at scale 1 larger than any window a test asks for,
// as the X server's screen is, and at scale 2 still so.
const int output_width = 2560;
const int output_height = 1600;

// Whether the GLFW library the programs load runs natively on Wayland, as
// the library itself says: GLFW 3.4 and later through
// glfwPlatformSupported; GLFW 3.3, which came as one build per window
// system, only as its Wayland build, the one that exports
// glfwGetWaylandDisplay.
bool system_glfw_runs_on_wayland()
{
    static const bool runs = [] {
        void* glfw = dlopen("libglfw.so.3", RTLD_LAZY | RTLD_LOCAL);
        if (!glfw)
            return false;
        using Supported = int (*)(int);
        auto supported = reinterpret_cast<Supported>(dlsym(glfw, "glfwPlatformSupported"));
        return supported ? supported(glfw34::platform_wayland) != 0
                         : dlsym(glfw, "glfwGetWaylandDisplay") != nullptr;
    }();
    return runs;
}

// Nothing where the system's GLFW runs on Wayland; otherwise the private
// copy of GLFW 3.3's Wayland build, where CMake said, ahead of the rest.
Environment glfw_environment()
{
    if (system_glfw_runs_on_wayland())
        return {};
    const std::string directory = WAYLAND_GLFW_DIR;
    if (!std::ifstream(directory + "/libglfw.so.3"))
        fail(
            "the system's GLFW does not run on Wayland, and there is no copy of GLFW's "
            "Wayland build in " +
            directory + " (tools/wayland.sh puts it there)");
    const char* inherited = std::getenv("LD_LIBRARY_PATH");
    return {{"LD_LIBRARY_PATH",
             directory + (inherited && *inherited ? std::string(":") + inherited : "")}};
}

// An empty runtime directory for programs that must find no compositor,
// made once per test process and removed at its end.
const char* empty_runtime_dir()
{
    static const std::string path = make_temporary_directory("harness-no-wayland");
    // Registered once path is made, so run before path is destroyed.
    static const int removed_at_exit = std::atexit([] { rmdir(path.c_str()); });
    (void)removed_at_exit;
    return path.c_str();
}

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

const nlohmann::json* find_node(const nlohmann::json& node,
                                const std::function<bool(const nlohmann::json&)>& wanted)
{
    if (wanted(node))
        return &node;
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const auto& child : node[children])
                if (const nlohmann::json* found = find_node(child, wanted))
                    return found;
    return nullptr;
}

bool is_window(const nlohmann::json& node)
{
    return node.value("pid", 0) > 0;
}

// The client area on the output: the container's box, moved and cut to
// the window inside it (they are the same while there are no borders).
Box client_box(const nlohmann::json& window)
{
    const auto& rect = window["rect"];
    const auto& inner = window["window_rect"];
    return {rect.value("x", 0) + inner.value("x", 0), rect.value("y", 0) + inner.value("y", 0),
            inner.value("width", 0), inner.value("height", 0)};
}

// Whether a frame's edge line shows nothing but the unpainted background.
bool bare_line(const Image& image, int x0, int y0, int dx, int dy, int count)
{
    for (int i = 0; i < count; ++i)
        if (image.at(x0 + i * dx, y0 + i * dy) != unpainted_rgb)
            return false;
    return true;
}

// A copy of the box with a one-pixel margin around it, as far as the output
// goes, shows the window at that box when the margin is bare background
// and none of the box's own four edges is. Otherwise sway is still showing
// the window at an earlier size or place (it resizes a window once its
// program has drawn at the new size, and then shows the new picture
// whole), and the copy shows no picture of the window.
Image window_in(const Image& copy, const Box& box, int left_margin, int top_margin)
{
    const int right_margin = copy.width() - box.width - left_margin;
    const int bottom_margin = copy.height() - box.height - top_margin;
    // Image rows count up from the bottom.
    const int bottom = bottom_margin;
    const int top = bottom + box.height - 1;
    const int left = left_margin;
    const int right = left + box.width - 1;
    const bool margin_bare =
        (!left_margin || bare_line(copy, 0, 0, 0, 1, copy.height())) &&
        (!right_margin || bare_line(copy, copy.width() - 1, 0, 0, 1, copy.height())) &&
        (!bottom_margin || bare_line(copy, 0, 0, 1, 0, copy.width())) &&
        (!top_margin || bare_line(copy, 0, copy.height() - 1, 1, 0, copy.width()));
    const bool edges_drawn = !bare_line(copy, left, bottom, 0, 1, box.height) &&
                             !bare_line(copy, right, bottom, 0, 1, box.height) &&
                             !bare_line(copy, left, bottom, 1, 0, box.width) &&
                             !bare_line(copy, left, top, 1, 0, box.width);
    if (!margin_bare || !edges_drawn)
        return {};
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(box.width) * size_t(box.height));
    for (int y = top; y >= bottom; --y)
        for (int x = left; x <= right; ++x) {
            Rgb pixel = copy.at(x, y);
            pixels.push_back(uint32_t(pixel.r) << 16 | uint32_t(pixel.g) << 8 | uint32_t(pixel.b));
        }
    return Image(box.width, box.height, std::move(pixels));
}

class WaylandDisplay : public Display {
public:
    WaylandDisplay(Gl gl, int scale);
    ~WaylandDisplay() override { stop(); }

    Environment environment() const override;
    void stop() override;
    WindowId find_window(const std::string& title, int pid) override;
    Image grab(WindowId window) override;
    Point client_origin(WindowId window) override;
    void move_to(WindowId window, int x, int y) override;
    void press(Button button) override;
    void release(Button button) override;
    void key_escape(WindowId window) override;
    void close_box(WindowId window) override;
    void resize(WindowId window, int width, int height) override;
    void set_iconic(WindowId, bool) override { fail(reasons(limits(), Needs::minimising)); }
    void destroy_window(WindowId) override { fail(reasons(limits(), Needs::destroying_window)); }
    Limits limits() const override;
    void sync_with(WindowId window, const std::function<bool()>& still_running) override;
    std::vector<FrameBufferFormat> offered_frame_buffer_formats() override
    {
        return egl_formats(sway_.socket_path());
    }

private:
    // The window's node in sway's tree; false if it is not there.
    bool window_node(WindowId window, nlohmann::json& node);
    void command_on(WindowId window, const std::string& command);
    Environment wtype_environment() const;
    void wait_until_ready();
    void wait_for_reader();

    Gl gl_;
    int scale_;  // the output's: its pixels per logical pixel each way
    Sway sway_;
    std::unique_ptr<WaylandClient> client_;
    int keyboard_keeper_ = -1;
    Point pointer_ = {-1, -1};  // where the pointer is on the output
    int pointer_pid_ = 0;       // whose window it was moved into
};

// A program binds its seat's keyboard only once the seat has one, so a
// keyboard that came only with a key would lose the key's press to a
// program still binding it. A wtype that does nothing for longer than any
// test keeps one there for the display's life; each key then comes from a
// wtype of its own.
WaylandDisplay::WaylandDisplay(Gl gl, int scale)
    : gl_(gl),
      scale_(scale),
      sway_(output_width, output_height, scale),
      client_(std::make_unique<WaylandClient>(sway_.socket_path()))
{
    keyboard_keeper_ = spawn_quietly({"setpriv", "--pdeathsig", "KILL", "wtype", "-s", "2000000"},
                                     -1, wtype_environment());
    try {
        wait_until_ready();
    } catch (...) {
        stop();
        throw;
    }
}

// Ready once the seat has the keyboard and the pointer and the background
// shows (a client of sway's own, swaybg, draws it).
void WaylandDisplay::wait_until_ready()
{
    auto has_device = [&](const char* type) {
        for (const auto& input : sway_.inputs())
            if (input.value("type", "") == type)
                return true;
        return false;
    };
    auto end = Clock::now() + hang_deadline;
    while (!has_device("keyboard") || !has_device("pointer") ||
           client_->copy_region(0, 0, 1, 1).at(0, 0) != unpainted_rgb) {
        if (Clock::now() >= end || waitpid(keyboard_keeper_, nullptr, WNOHANG) == keyboard_keeper_)
            fail("sway did not get ready (is the wtype package installed?)");
        pause_briefly();
    }
}

Environment WaylandDisplay::wtype_environment() const
{
    return {{"WAYLAND_DISPLAY", sway_.socket_name()}, {"XDG_RUNTIME_DIR", sway_.runtime_dir()}};
}

// Without OpenGL: a compositor takes plain shared-memory pictures, so GL
// can only be missing on the program's side, where EGL then finds no
// driver.
Environment WaylandDisplay::environment() const
{
    Environment environment = {{"WAYLAND_DISPLAY", sway_.socket_name()},
                               {"XDG_RUNTIME_DIR", sway_.runtime_dir()},
                               {"XCURSOR_PATH", sway_.cursor_path()},
                               {"XCURSOR_THEME", blank_cursor_theme},
                               {"DISPLAY", ""}};
    for (auto& variable : glfw_environment())
        environment.push_back(variable);
    if (gl_ == Gl::missing)
        environment.push_back({"__EGL_VENDOR_LIBRARY_DIRS", sway_.runtime_dir() + "/no-egl"});
    return environment;
}

void WaylandDisplay::stop()
{
    if (keyboard_keeper_ > 0)
        end_process(keyboard_keeper_, milliseconds(2000));
    keyboard_keeper_ = -1;
    client_.reset();
    sway_.stop();
}

bool WaylandDisplay::window_node(WindowId window, nlohmann::json& node)
{
    nlohmann::json tree = sway_.tree();
    const nlohmann::json* found = find_node(
        tree, [&](const nlohmann::json& n) { return is_window(n) && n.value("id", 0u) == window; });
    if (!found)
        return false;
    node = *found;
    return true;
}

// A window is shown once sway shows its picture where its tree says: before
// that, sway still places it, and neither the pointer nor a copy finds it
// there.
WindowId WaylandDisplay::find_window(const std::string& title, int pid)
{
    nlohmann::json tree = sway_.tree();
    const nlohmann::json* found = find_node(tree, [&](const nlohmann::json& n) {
        return is_window(n) && n.value("pid", 0) == pid && n.value("name", "") == title &&
               n.value("visible", false);
    });
    if (!found)
        return 0;
    WindowId window = found->value("id", WindowId(0));
    return grab(window).empty() ? 0 : window;
}

Image WaylandDisplay::grab(WindowId window)
{
    nlohmann::json node;
    if (!window_node(window, node))
        return {};
    Box box = client_box(node);
    if (box.width <= 0 || box.height <= 0)
        return {};
    const int left = std::max(box.x - 1, 0);
    const int top = std::max(box.y - 1, 0);
    const int right = std::min(box.x + box.width + 1, client_->output_width());
    const int bottom = std::min(box.y + box.height + 1, client_->output_height());
    if (left > box.x || top > box.y || right < box.x + box.width || bottom < box.y + box.height)
        return {};  // partly off the output
    // Sway's boxes are in logical pixels; the copy is in the output's.
    Image copy = client_->copy_region(left, top, right - left, bottom - top);
    if (copy.width() != (right - left) * scale_ || copy.height() != (bottom - top) * scale_)
        return {};
    const Box pixels = {0, 0, box.width * scale_, box.height * scale_};
    return window_in(copy, pixels, (box.x - left) * scale_, (box.y - top) * scale_);
}

Point WaylandDisplay::client_origin(WindowId window)
{
    nlohmann::json node;
    if (!window_node(window, node))
        fail("the window is gone");
    Box box = client_box(node);
    return {box.x, box.y};
}

// A pointer comes into a window over its edge and moves on within it, but
// here it jumps; GLFW 3.3 on Wayland takes the pointer's place only from
// moves within the window, not from its coming in. So a pointer that comes
// in lands next to its goal first, then moves onto it.
void WaylandDisplay::move_to(WindowId window, int x, int y)
{
    nlohmann::json node;
    if (!window_node(window, node))
        fail("the window is gone");
    const Box box = client_box(node);
    const Point goal = {box.x + x, box.y + y};
    pointer_pid_ = node.value("pid", 0);
    wait_for_reader();
    const bool inside = pointer_.x >= box.x && pointer_.x < box.x + box.width &&
                        pointer_.y >= box.y && pointer_.y < box.y + box.height;
    if (!inside && box.width > 1)
        client_->move_pointer(goal.x + (x > 0 ? -1 : 1), goal.y);
    else if (!inside && box.height > 1)
        client_->move_pointer(goal.x, goal.y + (y > 0 ? -1 : 1));
    client_->move_pointer(goal.x, goal.y);
    pointer_ = goal;
}

int linux_button(Button button)
{
    switch (button) {
    case Button::left: return BTN_LEFT;
    case Button::middle: return BTN_MIDDLE;
    case Button::right: return BTN_RIGHT;
    }
    return BTN_LEFT;
}

void WaylandDisplay::press(Button button)
{
    wait_for_reader();
    client_->press(linux_button(button));
}

void WaylandDisplay::release(Button button)
{
    wait_for_reader();
    client_->release(linux_button(button));
}

// libwayland (1.21) in sway drops a client that has fallen a send buffer
// behind in reading its events, and the kernel counts each small write with
// its overhead, so a few hundred clicks sent while a program paints fill
// it. The pointer therefore waits while the program it points at is this
// far behind.
void WaylandDisplay::wait_for_reader()
{
    const size_t most_unread = 64 * 1024;
    if (pointer_pid_ <= 0)
        return;
    auto end = Clock::now() + hang_deadline;
    while (unread_by(pointer_pid_) > most_unread) {
        if (Clock::now() >= end)
            fail("the program does not read its events");
        pause_briefly();
    }
}

void WaylandDisplay::command_on(WindowId window, const std::string& command)
{
    sway_.command("[con_id=" + std::to_string(window) + "] " + command);
}

// The key goes to the window with the keyboard focus; sway has handled it
// once wtype has ended.
void WaylandDisplay::key_escape(WindowId window)
{
    command_on(window, "focus");
    int pid = spawn_quietly({"wtype", "-k", "Escape"}, -1, wtype_environment());
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("wtype could not type Escape (is the wtype package installed?)");
}

void WaylandDisplay::close_box(WindowId window)
{
    command_on(window, "kill");
}

// sway takes a size for a floating window from its program's next picture,
// so a resize sent while the program still draws at the size before may
// end on that size. Each resize therefore waits for the window to show its
// new size.
void WaylandDisplay::resize(WindowId window, int width, int height)
{
    command_on(window, "resize set width " + std::to_string(width) + " px height " +
                           std::to_string(height) + " px");
    auto end = Clock::now() + hang_deadline;
    for (;;) {
        Image shown = grab(window);
        if (shown.width() == width * scale_ && shown.height() == height * scale_)
            return;
        if (Clock::now() >= end)
            fail("the window did not take the size " + std::to_string(width) + " by " +
                 std::to_string(height));
        pause_briefly();
    }
}

Limits WaylandDisplay::limits() const
{
    return {
        {Needs::minimising, "sway has no minimised state, and GLFW 3.3 on Wayland reports none"},
        {Needs::destroying_window, "a Wayland client cannot destroy another client's window"},
        {Needs::front_buffer, "a Wayland compositor shows a window's presented frames only"},
        {Needs::resizing_held_program,
         "the harness resizes a window on sway only once its program has drawn the size "
         "before, which a program held inside a callback does not"},
    };
}

// Wayland offers a window manager no ping that the program answers between
// its batches of events, so the harness looks at the program itself: once
// it rests in its wait for events, it has handled everything sent before
// and sent the picture that asked for; a round trip then has sway take
// that picture in. (Two round trips before: sway may answer the first
// before it has written out the program's events of the same turn.) A
// program that never rests there fails the wait, saying where it is: so
// does every program where the wait is not told right.
void WaylandDisplay::sync_with(WindowId window, const std::function<bool()>& still_running)
{
    nlohmann::json node;
    if (!window_node(window, node))
        return;
    const int pid = node.value("pid", 0);
    client_->round_trip();
    client_->round_trip();
    auto end = Clock::now() + hang_deadline;
    while (!waits_for_events(pid)) {
        if (!still_running())
            return;
        if (Clock::now() >= end)
            fail("the program never rested in its wait for events (" + known_waits() +
                 " on two or more descriptors, with no time limit); its main thread is in: " +
                 blocked_call(pid));
        pause_briefly();
    }
    client_->round_trip();
}

}  // namespace

Environment wayland_environment(const std::string& display_name)
{
    Environment environment = {{"WAYLAND_DISPLAY", display_name},
                               {"XDG_RUNTIME_DIR", empty_runtime_dir()},
                               {"DISPLAY", ""}};
    for (auto& variable : glfw_environment())
        environment.push_back(variable);
    return environment;
}

std::unique_ptr<Display> start_wayland_display(Gl gl, int scale)
{
    return std::make_unique<WaylandDisplay>(gl, scale);
}

}  // namespace harness
