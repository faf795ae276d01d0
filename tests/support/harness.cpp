/*
 * Starts graphical programs on a private Xvfb display, sends them input and reads back their
 * windows as pixels. An XServer runs Xvfb in a child process and holds an X connection; a Program
 * runs in a child of its own, with its output caught in pipes, and borrows that connection to find
 * and watch its window. The window functions therefore need a started XServer and a find_window
 * call before them. Waiting is polling against a deadline: running out of time throws, except in
 * wait_for_output, which returns false. Input requests return before the program has reacted, so a
 * caller waits for a frame, text or exit afterwards.
 */
#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace harness {

// The display is null before the constructor connects and again after stop(), which is how stop()
// knows whether there is a connection to close.
struct XServer::Connection {
    Display* display = nullptr;
};

namespace {

// Time between two looks in the waiting loops; a deadline can be overrun by about this much.
const milliseconds poll_interval(15);
// A frame counts as settled once it has stayed the same this long.
const milliseconds quiet_period(250);

// The root window's colour, which no program draws. A window shows it
// where the program has not painted yet (GLFW's windows have no background
// of their own), so a frame still showing much of it is not a picture.
const uint32_t unpainted = 0x01fe03;

bool is_painted(const Image& frame)
{
    int showing_root = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            showing_root += frame.at(x, y) == Rgb{0x01, 0xfe, 0x03};
    // One pixel in a hundred may still show the root: 2500 of a 500 by 500 window. An empty image
    // has 0 such pixels and would pass that test, so it is ruled out first.
    return !frame.empty() && showing_root <= frame.width() * frame.height() / 100;
}

void pause_briefly()
{
    std::this_thread::sleep_for(poll_interval);
}

// Being noreturn, it may end a function that returns a value, as in settled_frame.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// X errors (a window that went away mid-query) must not end the test run.
int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

// The pointers lead into the strings of words, which must stay alive and unchanged while the
// result is in use. The closing null is how the exec functions find the end of the list.
std::vector<char*> argv_of(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// Prefers the UTF-8 title and falls back on the older WM_NAME property; a window with neither
// gives an empty string.
std::string window_title(Display* display, Window window)
{
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length is in 32-bit units, so up to 4096 bytes of title are read. A window without the
    // property still gives Success but no type match and no text, hence the test of data as well.
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format,
                           &count, &after, &data) == Success && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// IsViewable means that the window and its ancestors are all mapped, which reading its pixels
// requires. A window that has gone away makes the query fail and counts as not viewable.
bool is_viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Searches the tree below parent depth first for a viewable window with exactly this title, since
// a window manager or toolkit may nest it. Gives 0 if there is none, also when parent vanished
// during the search.
Window find_titled(Display* display, Window parent, const std::string& title)
{
    Window root = 0;
    Window parent_of = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parent_of, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (window_title(display, children[i]) == title && is_viewable(display, children[i]))
            found = children[i];
        else
            found = find_titled(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// Appends what the pipe holds now. On the non-blocking descriptors set up by start, read gives -1
// once the pipe is empty and 0 once its writers are gone; both end the loop.
std::string read_all(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        into.append(buffer, size_t(got));
    }
    return into;
}

}  // namespace

// As the rasteriser converts: the single-precision product, rounded to
// nearest with ties to even (0.3 gives 76, 0.1 gives 26).
int channel(double intensity)
{
    // Out-of-range intensities are clamped before scaling, so 1.2 gives 255 and -0.1 gives 0.
    float clamped = intensity < 0 ? 0.0f : intensity > 1 ? 1.0f : float(intensity);
    return int(std::nearbyint(clamped * 255.0f));
}

Rgb rgb(double r, double g, double b)
{
    return {channel(r), channel(g), channel(b)};
}

// The pixels are 0xRRGGBB, row by row from the top, as grab delivers them.
Image::Image(int width, int height, std::vector<uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels))
{
}

Rgb Image::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the " +
             std::to_string(width_) + " by " + std::to_string(height_) + " image");
    // Callers count y from the bottom as OpenGL does, while rows are stored from the top: in an
    // image 500 high, y = 0 reads row 499 and y = 499 reads row 0.
    uint32_t pixel = pixels_[size_t(height_ - 1 - y) * size_t(width_) + size_t(x)];
    return {int(pixel >> 16 & 0xff), int(pixel >> 8 & 0xff), int(pixel & 0xff)};
}

bool Image::operator==(const Image& other) const
{
    return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
}

void Image::save_png(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        fail("cannot write " + path + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to here, where the structures and the file are
    // released before the exception is thrown.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        fail("cannot encode " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width_) * 3);
    // PNG rows also run from the top, so the stored order is written without the flip that at()
    // makes.
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            uint32_t pixel = pixels_[size_t(y) * size_t(width_) + size_t(x)];
            row[size_t(x) * 3] = png_byte(pixel >> 16);
            row[size_t(x) * 3 + 1] = png_byte(pixel >> 8);
            row[size_t(x) * 3 + 2] = png_byte(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

XServer::XServer(Gl gl) : connection_(std::make_unique<Connection>())
{
    int ready[2];
    if (pipe(ready) != 0)
        fail("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(ready[1]),
                                          "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
                                          "-noreset"};
        // Turning the GLX extension off gives a display on which programs find no OpenGL support.
        if (gl == Gl::missing)
            words.insert(words.end(), {"-extension", "GLX"});
        execvp("Xvfb", argv_of(words).data());
        // Reached only if exec failed. _exit keeps the child from running the exit handlers it
        // inherited from the test process.
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that dies early shows up as end of
    // file, and the loop below stops at once instead of waiting out the 20 seconds.
    close(ready[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd wait_for = {ready[0], POLLIN, 0};
    auto deadline = Clock::now() + milliseconds(20000);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        if (poll(&wait_for, 1, 100) > 0) {
            char buffer[32];
            ssize_t got = read(ready[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            // The number may come in pieces; only the newline shows that it is complete. "99" and
            // a newline make the display name ":99".
            number.append(buffer, size_t(got));
        }
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos)
        fail("Xvfb did not start (is the xvfb package installed?)");
    name_ = ":" + number.substr(0, number.find('\n'));
    XSetErrorHandler(ignore_x_error);
    connection_->display = XOpenDisplay(name_.c_str());
    if (!connection_->display)
        fail("cannot connect to Xvfb on " + name_);
    Display* display = connection_->display;
    XSetWindowBackground(display, DefaultRootWindow(display), unpainted);
    // A new background does not repaint what is already on screen; clearing the window does.
    XClearWindow(display, DefaultRootWindow(display));
    XSync(display, False);
}

XServer::~XServer()
{
    stop();
}

// Can be called again, as the destructor does after an explicit stop: the null display and the pid
// of -1 make the second call do nothing.
void XServer::stop()
{
    // The connection is closed while the server still runs, because Xlib by default ends the whole
    // process when it finds its server gone.
    if (connection_->display)
        XCloseDisplay(connection_->display);
    connection_->display = nullptr;
    if (pid_ > 0)
        end_server();
    pid_ = -1;
}

// Xvfb now and then misses a SIGTERM that arrives while it sits idle; it
// then gets SIGKILL, and its lock and socket are removed for it.
void XServer::end_server()
{
    kill(pid_, SIGTERM);
    auto end = Clock::now() + milliseconds(2000);
    while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
        if (Clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            // Display ":99" has the lock /tmp/.X99-lock and the socket /tmp/.X11-unix/X99.
            std::string number = name_.substr(1);
            unlink(("/tmp/.X" + number + "-lock").c_str());
            unlink(("/tmp/.X11-unix/X" + number).c_str());
            return;
        }
        pause_briefly();
    }
}

Program::Program(XServer& server, const std::string& path, std::vector<std::string> args)
    : server_(&server)
{
    start(server.display_name(), path, std::move(args));
}

// Starts a program without an XServer, for example with an empty display name, which removes
// DISPLAY from its environment. It does not set server_, which the window and input functions go
// through.
Program::Program(const std::string& display, const std::string& path)
{
    start(display, path, {});
}

void Program::start(const std::string& display, const std::string& path,
                    std::vector<std::string> args)
{
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        fail("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        // Done after the fork, so the redirection and the environment changes below touch only the
        // child.
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        setenv("MESA_DEBUG", "1", 1);  // report GL errors on stderr
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        std::vector<std::string> words = {path};
        words.insert(words.end(), args.begin(), args.end());
        execv(path.c_str(), argv_of(words).data());
        // A program that cannot be executed thus appears to wait_exit as exit status 127.
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    // Without this, drain would block on a program that is running but silent.
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

Program::~Program()
{
    // running() collects a program that has already ended, so the signal only goes to a pid that
    // is still this child's.
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(out_fd_);
    close(err_fd_);
}

void Program::drain()
{
    read_all(out_fd_, out_);
    read_all(err_fd_, err_);
}

std::string Program::output()
{
    drain();
    return out_;
}

std::string Program::errors()
{
    drain();
    return err_;
}

// The search covers everything printed since the start, so from lets a caller skip text it has
// already seen, such as the length of output() before an action.
bool Program::wait_for_output(const std::string& text, milliseconds deadline, size_t from)
{
    auto end = Clock::now() + deadline;
    while (output().find(text, from) == std::string::npos) {
        if (Clock::now() >= end)
            return false;
        pause_briefly();
    }
    return true;
}

bool Program::running()
{
    // -1 means not yet collected. waitpid hands out an exit status only once, so it is kept here
    // for later calls.
    if (status_ != -1)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    // Follows the shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

int Program::wait_exit(milliseconds deadline)
{
    auto end = Clock::now() + deadline;
    while (running()) {
        if (Clock::now() >= end)
            fail("the program did not end within " + std::to_string(deadline.count()) + " ms");
        pause_briefly();
    }
    // Picks up what the program wrote just before it ended.
    drain();
    return status_;
}

// User plus system time of the process so far; 150 and 50 ticks at 100 per second give 2.0. Call
// it before running() has collected the program, as its /proc entry is gone after that.
double Program::cpu_seconds()
{
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the parenthesised command name; utime and stime are the
    // 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

void Program::find_window(const std::string& title, milliseconds deadline)
{
    Display* display = server_->connection().display;
    auto end = Clock::now() + deadline;
    while (!(window_ = find_titled(display, DefaultRootWindow(display), title))) {
        // A program that dies early is reported at once with its error output, not as a missing
        // window after the full deadline.
        if (!running())
            fail("the program ended before its window appeared: " + errors());
        if (Clock::now() >= end)
            fail("no window titled \"" + title + "\" appeared");
        pause_briefly();
    }
    XSelectInput(display, window_, StructureNotifyMask);
}

// Gives an empty image when the window is not viewable or cannot be read, for instance because it
// changed between the two requests. Callers take that as one more picture, not as an error.
Image Program::grab()
{
    Display* display = server_->connection().display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window_, &attributes) || attributes.map_state != IsViewable)
        return {};
    XImage* image = XGetImage(display, window_, 0, 0, unsigned(attributes.width),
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

// Returns a picture that is painted and has stayed the same for quiet_period. A program that keeps
// animating never gets there and runs into the deadline.
Image Program::settled_frame(milliseconds deadline)
{
    auto end = Clock::now() + deadline;
    Image last = grab();
    auto unchanged_since = Clock::now();
    while (Clock::now() < end) {
        pause_briefly();
        Image next = grab();
        // Any change restarts the quiet period, and so does an unpainted or empty picture, however
        // long it stays the same.
        if (next != last || !is_painted(next)) {
            last = std::move(next);
            unchanged_since = Clock::now();
        } else if (Clock::now() - unchanged_since >= quiet_period) {
            return last;
        }
        if (!running())
            fail("the program ended: " + errors());
    }
    fail("the window's picture did not settle");
}

// Returns the first differing picture without waiting for it to settle, which suits animations; it
// may be half drawn, or empty if the window has gone.
Image Program::next_frame(const Image& before, milliseconds deadline)
{
    auto end = Clock::now() + deadline;
    for (;;) {
        Image frame = grab();
        if (frame != before)
            return frame;
        if (Clock::now() >= end)
            fail("the window's picture did not change");
        pause_briefly();
    }
}

Image Program::changed_frame(const Image& before, milliseconds deadline)
{
    auto end = Clock::now() + deadline;
    // Waiting for the change comes first, since settled_frame alone could return the old picture
    // before the program reacts. Both waits share one deadline: of 5000 ms, a change after 1200
    // leaves 3800 to settle.
    next_frame(before, deadline);
    return settled_frame(std::chrono::duration_cast<milliseconds>(end - Clock::now()));
}

// Takes window coordinates with y running down from the top, as X does, unlike Image::at. They are
// translated because the fake motion is given in root window coordinates.
void Program::move_to(int x, int y)
{
    Display* display = server_->connection().display;
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window_, DefaultRootWindow(display), x, y, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, 0);
    XSync(display, False);
}

// The event goes to wherever the pointer is, so move_to comes first. The button stays down until
// release, which allows a drag in between.
void Program::press(Button button)
{
    Display* display = server_->connection().display;
    XTestFakeButtonEvent(display, unsigned(button), True, 0);
    XSync(display, False);
}

void Program::release(Button button)
{
    Display* display = server_->connection().display;
    XTestFakeButtonEvent(display, unsigned(button), False, 0);
    XSync(display, False);
}

void Program::click(Button button)
{
    press(button);
    release(button);
}

void Program::key_escape()
{
    Display* display = server_->connection().display;
    // Key events go to the window with the focus, and the harness starts no window manager that
    // would assign it.
    XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
    KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, 0);
    XTestFakeKeyEvent(display, escape, False, 0);
    XSync(display, False);
}

// Sends the message a window manager sends when the close box is clicked. It is a request: the
// program itself decides to end, and wait_exit shows whether it did.
void Program::close_box()
{
    Display* display = server_->connection().display;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window_, False, NoEventMask, &event);
    XSync(display, False);
}

// On return the server has handled the request, but the program may not have redrawn yet;
// changed_frame waits for that.
void Program::resize(int width, int height)
{
    Display* display = server_->connection().display;
    XResizeWindow(display, window_, unsigned(width), unsigned(height));
    XSync(display, False);
}

// What a window manager does to minimise a window: set its WM_STATE.
void Program::set_iconic(bool iconic)
{
    Display* display = server_->connection().display;
    Atom wm_state = XInternAtom(display, "WM_STATE", False);
    // Xlib takes format 32 properties as an array of long, even where long has 64 bits. The second
    // value is the icon window, here none. Only the property changes; the window stays mapped.
    long value[2] = {iconic ? IconicState : NormalState, None};
    XChangeProperty(display, window_, wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(value), 2);
    XSync(display, False);
}

}  // namespace harness
