// The X11 side: a private Xvfb, windows found by title, input through
// XTest, pictures through XGetImage. What a window manager does is done by
// hand, or, where HARNESS_WM names one, asked of that manager, running on
// the Xvfb (x11_window_manager.cpp).
#include "x11_display.h"
#include "fail.h"
#include "process.h"
#include "x11_property.h"
#include "x11_window_manager.h"

#include <GL/glxtokens.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/sync.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/glx.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace harness {
namespace {

// X errors (a window that went away mid-query) must not end the test run.
int ignore_x_error(::Display*, XErrorEvent*)
{
    return 0;
}

std::string window_title(::Display* display, Window window)
{
    std::optional<std::string> title;
    with_property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 1024,
                  [&](unsigned char* data, int, unsigned long count) {
                      title.emplace(reinterpret_cast<char*>(data), count);
                  });
    if (title)
        return *title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title.value_or("");
}

// A window manager's message to a window of one of the protocols it takes
// part in (WM_PROTOCOLS): the protocol, then its own data.
void send_protocol(::Display* display, Window window, const char* protocol, long first,
                   long second = 0)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, protocol, False));
    event.xclient.data.l[1] = first;
    event.xclient.data.l[2] = second;
    XSendEvent(display, window, False, NoEventMask, &event);
}

bool is_viewable(::Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The process that made the window, as it says (_NET_WM_PID); 0 if it
// does not.
int window_pid(::Display* display, Window window)
{
    int pid = 0;
    with_property(display, window, "_NET_WM_PID", XA_CARDINAL, 1,
                  [&](unsigned char* data, int format, unsigned long count) {
                      if (format == 32 && count == 1)
                          pid = int(*reinterpret_cast<unsigned long*>(data));
                  });
    return pid;
}

Window find_titled(::Display* display, Window parent, const std::string& title, int pid)
{
    Window root = 0;
    Window parent_of = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parent_of, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (window_title(display, children[i]) == title &&
            window_pid(display, children[i]) == pid && is_viewable(display, children[i]))
            found = children[i];
        else
            found = find_titled(display, children[i], title, pid);
    }
    if (children)
        XFree(children);
    return found;
}

using GlxConfig = std::map<uint32_t, uint32_t>;  // attribute -> value

// The screen's GLX frame buffer configurations, none without GLX. Asked
// over the protocol on a connection of its own, so that no GL driver is
// loaded here.
std::vector<GlxConfig> glx_configs(const std::string& display_name, int screen)
{
    std::vector<GlxConfig> configs;
    xcb_connection_t* connection = xcb_connect(display_name.c_str(), nullptr);
    const xcb_query_extension_reply_t* glx = xcb_get_extension_data(connection, &xcb_glx_id);
    xcb_glx_get_fb_configs_reply_t* reply = nullptr;
    if (glx && glx->present)
        reply = xcb_glx_get_fb_configs_reply(
            connection, xcb_glx_get_fb_configs(connection, uint32_t(screen)), nullptr);
    if (reply) {
        const uint32_t* pairs = xcb_glx_get_fb_configs_property_list(reply);
        configs.resize(reply->num_FB_configs);
        for (GlxConfig& config : configs)
            for (uint32_t i = 0; i < reply->num_properties; ++i, pairs += 2)
                config[pairs[0]] = pairs[1];
        free(reply);
    }
    xcb_disconnect(connection);
    return configs;
}

// The SYNC extension's counter of the server's time in milliseconds.
XSyncCounter server_time_counter(::Display* display)
{
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XSyncQueryExtension(display, &event_base, &error_base) ||
        !XSyncInitialize(display, &major, &minor))
        fail("the X server has no SYNC extension");
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    XSyncCounter found = None;
    for (int i = 0; i < count && !found; ++i)
        if (std::string(counters[i].name) == "SERVERTIME")
            found = counters[i].counter;
    if (counters)
        XSyncFreeSystemCounterList(counters);
    if (!found)
        fail("the X server has no SERVERTIME counter");
    return found;
}

enum class Manager { as_named, none };

class X11Display : public Display {
public:
    X11Display(Gl gl, ScreenSize screen, Manager manager);
    ~X11Display() override { stop(); }

    Environment environment() const override { return x11_environment(name_); }
    void stop() override;
    WindowId find_window(const std::string& title, int pid) override;
    Image grab(WindowId window) override;
    Point client_origin(WindowId window) override;
    std::optional<FrameBufferFormat> frame_buffer_format(WindowId window) override;
    std::vector<FrameBufferFormat> offered_frame_buffer_formats() override;
    void move_to(WindowId window, int x, int y) override;
    void press(Button button) override;
    void release(Button button) override;
    void key_escape(WindowId window) override;
    void close_box(WindowId window) override;
    void resize(WindowId window, int width, int height) override;
    void set_iconic(WindowId window, bool iconic) override;
    void destroy_window(WindowId window) override;
    Limits limits() const override;
    void sync_with(WindowId window, const std::function<bool()>& still_running) override;
    void hold_clients() override;
    void release_clients() override;
    void between_looks() override;

private:
    void connect(Manager manager);
    void end_server();
    void set_wm_state(Window window, long state);
    bool ping(WindowId window, const std::function<bool()>& still_running);

    int pid_ = -1;
    std::string name_;
    ::Display* display_ = nullptr;
    bool held_ = false;
    XSyncCounter server_time_ = None;
    std::unique_ptr<WindowManager> manager_;  // none: the harness does its part
};

X11Display::X11Display(Gl gl, ScreenSize screen, Manager manager)
{
    int ready[2];
    if (pipe(ready) != 0)
        fail("pipe failed");
    const std::string size =
        std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
    std::vector<std::string> words = {"Xvfb",      "-displayfd", std::to_string(ready[1]),
                                      "-screen",   "0",          size,
                                      "-nolisten", "tcp",        "-noreset"};
    if (gl == Gl::missing)
        words.insert(words.end(), {"-extension", "GLX"});
    pid_ = spawn_quietly(words, ready[1]);
    close(ready[1]);
    try {
        // Xvfb writes its display number once it accepts connections.
        std::string number = read_line(ready[0], hang_deadline);
        close(ready[0]);
        ready[0] = -1;
        if (number.empty())
            fail("Xvfb did not start (is the xvfb package installed?)");
        name_ = ":" + number;
        connect(manager);
    } catch (...) {
        if (ready[0] >= 0)
            close(ready[0]);
        stop();
        throw;
    }
}

void X11Display::connect(Manager manager)
{
    XSetErrorHandler(ignore_x_error);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        fail("cannot connect to Xvfb on " + name_);
    // Ping replies come back to the root window.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSetWindowBackground(display_, DefaultRootWindow(display_), unpainted_colour);
    XClearWindow(display_, DefaultRootWindow(display_));
    XSync(display_, False);
    if (manager == Manager::as_named)
        manager_ = start_window_manager(name_, display_);
}

void X11Display::stop()
{
    if (manager_)
        manager_->stop();
    if (display_)
        XCloseDisplay(display_);
    display_ = nullptr;
    if (pid_ > 0)
        end_server();
    pid_ = -1;
}

// Xvfb now and then misses a SIGTERM that arrives while it sits idle; it
// then gets SIGKILL, and its lock and socket are removed for it.
void X11Display::end_server()
{
    if (end_process(pid_, milliseconds(2000)) || name_.empty())
        return;
    std::string number = name_.substr(1);
    unlink(("/tmp/.X" + number + "-lock").c_str());
    unlink(("/tmp/.X11-unix/X" + number).c_str());
}

WindowId X11Display::find_window(const std::string& title, int pid)
{
    Window window = find_titled(display_, DefaultRootWindow(display_), title, pid);
    if (window) {
        XSelectInput(display_, window, StructureNotifyMask);
        // A window manager puts a window it maps in the normal state. Wine
        // ignores a window's first change of state (it takes it for that),
        // so without this the first minimise would be lost.
        if (!manager_)
            set_wm_state(window, NormalState);
    }
    return window;
}

Image X11Display::grab(WindowId window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, Window(window), &attributes) ||
        attributes.map_state != IsViewable)
        return {};
    XImage* image = XGetImage(display_, Window(window), 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<uint32_t> pixels(size_t(attributes.width) * size_t(attributes.height));
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels[size_t(y) * size_t(attributes.width) + size_t(x)] =
                uint32_t(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return Image(attributes.width, attributes.height, std::move(pixels));
}

Point X11Display::client_origin(WindowId window)
{
    Point origin;
    Window child = 0;
    XTranslateCoordinates(display_, Window(window), DefaultRootWindow(display_), 0, 0, &origin.x,
                          &origin.y, &child);
    return origin;
}

FrameBufferFormat format_of(GlxConfig& config)
{
    return {(config[GLX_RENDER_TYPE] & GLX_RGBA_BIT) != 0,
            config[GLX_DOUBLEBUFFER] != 0,
            int(config[GLX_DEPTH_SIZE]),
            int(config[GLX_ALPHA_SIZE]),
            int(config[GLX_STENCIL_SIZE]),
            int(config[GLX_ACCUM_RED_SIZE])};
}

// What the X server's GLX says of the configuration behind the window's
// visual: it gives each configuration for windows a visual of its own.
std::optional<FrameBufferFormat> X11Display::frame_buffer_format(WindowId window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, Window(window), &attributes))
        return {};
    const uint32_t visual = uint32_t(XVisualIDFromVisual(attributes.visual));
    for (auto& config : glx_configs(name_, DefaultScreen(display_)))
        if (config[GLX_VISUAL_ID] == visual)
            return format_of(config);
    return {};
}

std::vector<FrameBufferFormat> X11Display::offered_frame_buffer_formats()
{
    std::vector<FrameBufferFormat> formats;
    for (auto& config : glx_configs(name_, DefaultScreen(display_)))
        if (config[GLX_VISUAL_ID] != 0 && (config[GLX_DRAWABLE_TYPE] & GLX_WINDOW_BIT) &&
            (config[GLX_RENDER_TYPE] & GLX_RGBA_BIT))
            formats.push_back(format_of(config));
    return formats;
}

void X11Display::move_to(WindowId window, int x, int y)
{
    Point origin = client_origin(window);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), origin.x + x, origin.y + y, 0);
    XSync(display_, False);
}

void X11Display::press(Button button)
{
    XTestFakeButtonEvent(display_, unsigned(button), True, 0);
    XSync(display_, False);
}

void X11Display::release(Button button)
{
    XTestFakeButtonEvent(display_, unsigned(button), False, 0);
    XSync(display_, False);
}

void X11Display::key_escape(WindowId window)
{
    XSetInputFocus(display_, Window(window), RevertToPointerRoot, CurrentTime);
    KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
    XTestFakeKeyEvent(display_, escape, True, 0);
    XTestFakeKeyEvent(display_, escape, False, 0);
    XSync(display_, False);
}

void X11Display::close_box(WindowId window)
{
    if (manager_) {
        manager_->close(window);
        return;
    }
    send_protocol(display_, Window(window), "WM_DELETE_WINDOW", CurrentTime);
    XSync(display_, False);
}

void X11Display::resize(WindowId window, int width, int height)
{
    if (manager_) {
        manager_->resize(window, width, height);
        return;
    }
    XResizeWindow(display_, Window(window), unsigned(width), unsigned(height));
    XSync(display_, False);
}

// What a window manager does to minimise a window: set its WM_STATE. A
// manager is asked as a program asks it (ICCCM): to minimise, a message to
// the root window; to restore, a map request.
void X11Display::set_iconic(WindowId window, bool iconic)
{
    if (!manager_) {
        set_wm_state(Window(window), iconic ? IconicState : NormalState);
        return;
    }
    if (std::string why = reasons(limits(), Needs::minimising); !why.empty())
        fail(why);
    if (iconic)
        XIconifyWindow(display_, Window(window), DefaultScreen(display_));
    else
        XMapWindow(display_, Window(window));
    XSync(display_, False);
}

// The harness, doing the window manager's part itself, lacks nothing.
Limits X11Display::limits() const
{
    return manager_ ? manager_->limits() : Limits();
}

// The server grabbed, the program's request for the new state waits until
// the window is gone.
void X11Display::destroy_window(WindowId window)
{
    XGrabServer(display_);
    Atom wm_state = XInternAtom(display_, "WM_STATE", False);
    long value[2] = {NormalState, None};
    XChangeProperty(display_, Window(window), wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(value), 2);
    XDestroyWindow(display_, Window(window));
    XUngrabServer(display_);
    XSync(display_, False);
}

void X11Display::set_wm_state(Window window, long state)
{
    Atom wm_state = XInternAtom(display_, "WM_STATE", False);
    long value[2] = {state, None};
    XChangeProperty(display_, window, wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(value), 2);
    XSync(display_, False);
}

// A window manager's ping (_NET_WM_PING): the program answers it while
// handling its events, so the answer comes once it has handled everything
// sent before the ping. Its paint follows that batch of events, and the
// answer to a second ping comes only after that paint. (A lost answer, as
// from a program that has ended, gives up through still_running.)
//
// Under Wine the answer comes while Wine takes in the program's X events,
// which it does whenever the program's message queue runs empty: also at
// the end of a batch, just before the paint. There the first answer still
// means that everything before the ping has been taken in, and the second
// that the program has handled it; the paint may then still be under way.
void X11Display::sync_with(WindowId window, const std::function<bool()>& still_running)
{
    if (held_)
        fail("a held program cannot answer a ping");
    for (int round = 0; round < 2; ++round)
        if (!ping(window, still_running))
            return;
}

// Holding is a server grab: the server then takes no requests from other
// clients, and a program's GL waits at its next frame, whose image the
// server must take. Between looks the harness lets go of the grab and
// takes it again in one write, with an await of the server's own clock between: the server is
// free for its other clients for those milliseconds of its time, however
// long the harness itself is kept from running meanwhile.
void X11Display::hold_clients()
{
    if (!server_time_)
        server_time_ = server_time_counter(display_);
    XGrabServer(display_);
    XSync(display_, False);
    held_ = true;
}

void X11Display::between_looks()
{
    if (!held_) {
        pause_briefly();
        return;
    }
    XSyncValue now;
    if (!XSyncQueryCounter(display_, server_time_, &now))
        fail("cannot read the X server's clock");
    XSyncValue free_for;
    XSyncIntToValue(&free_for, 2);  // milliseconds
    XSyncWaitCondition until = {};
    until.trigger.counter = server_time_;
    until.trigger.value_type = XSyncAbsolute;
    Bool overflow = False;
    XSyncValueAdd(&until.trigger.wait_value, now, free_for, &overflow);
    until.trigger.test_type = XSyncPositiveComparison;
    XSyncMaxValue(&until.event_threshold);  // no event for it
    XUngrabServer(display_);
    XSyncAwait(display_, &until, 1);
    XGrabServer(display_);
    XSync(display_, False);
}

void X11Display::release_clients()
{
    XUngrabServer(display_);
    XSync(display_, False);
    held_ = false;
}

bool X11Display::ping(WindowId window, const std::function<bool()>& still_running)
{
    static long serial = 0;
    const long first = serial + 1;
    Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    Atom net_wm_ping = XInternAtom(display_, "_NET_WM_PING", False);
    auto send = [&] {
        send_protocol(display_, Window(window), "_NET_WM_PING", ++serial, long(window));
        XFlush(display_);
    };
    // Wine now and then leaves a ping it has read unanswered (seen just
    // after a window is shown); it answers one sent again. The answer to
    // any of these pings will do: each was sent after everything that came
    // before the first.
    const milliseconds ping_again(250);
    send();
    auto sent = Clock::now();
    auto end = sent + hang_deadline;
    while (Clock::now() < end && still_running()) {
        while (XPending(display_)) {
            XEvent reply;
            XNextEvent(display_, &reply);
            if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                reply.xclient.data.l[0] == long(net_wm_ping) && reply.xclient.data.l[1] >= first)
                return true;
        }
        if (Clock::now() - sent >= ping_again) {
            send();
            sent = Clock::now();
        }
        pause_briefly();
    }
    return false;
}

}  // namespace

Environment x11_environment(const std::string& display_name)
{
    return {{"DISPLAY", display_name}, {"WAYLAND_DISPLAY", ""}};
}

std::unique_ptr<Display> start_x11_display(Gl gl, ScreenSize screen)
{
    return std::make_unique<X11Display>(gl, screen, Manager::as_named);
}

std::unique_ptr<Display> start_bare_x11_display()
{
    return std::make_unique<X11Display>(Gl::offered, ScreenSize{}, Manager::none);
}

}  // namespace harness
