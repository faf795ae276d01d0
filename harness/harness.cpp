/*
 * Runs a program as a child process and tests it from outside, through three pipes and a Display.
 * Both of Program's constructors go through start(), which forks; find_window() must come before
 * the calls that grab, sync or act on the window, since they pass on the id it stores. The polling
 * loops stop at hang_deadline or once running() finds the child gone. running() also reaps the
 * child and keeps its status, while drain() gathers what the pipes hold into strings that only
 * grow. The free functions judge frames, depth formats and what a test may need.
 */
#include "harness.h"
#include "fail.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace harness {
namespace {

// A frame counts as settled once it has stayed the same this long.
const milliseconds quiet_period(250);

std::string size_of(const Image& frame)
{
    return frame.empty() ? "nothing shown"
                         : std::to_string(frame.width()) + " by " + std::to_string(frame.height());
}

// What the programs' runner lacks: a runner is the one for Wine.
Limits runner_limits()
{
    if (runner().empty())
        return {};
    return {{Needs::minimised_frame,
             "Wine keeps a minimised window's last picture on the X window (it shrinks only "
             "the GL surface inside, to 1 by 1), so neither the frame drawn minimised nor the "
             "repaint after restoring can be seen"}};
}

// What the GL driver lacks: a Gallium driver named in the environment,
// which the programs inherit, is softpipe.
Limits driver_limits()
{
    const char* driver = std::getenv("GALLIUM_DRIVER");
    if (!driver || std::string(driver) != "softpipe")
        return {};
    return {{Needs::shared_edges_drawn,
             "Mesa's softpipe draws neither of two triangles' fragments where a pixel's centre "
             "lies exactly on the edge they share, leaving one-pixel gaps"}};
}

}  // namespace

std::vector<int> nearest_offered_depths(DisplayServer& server, int requested)
{
    // Keeps the depths tied for the smallest distance so far; a nearer one empties the list. With
    // 28 requested, 24 and 32 are both 4 away and both stay; with 16 requested, 24 (8 away) drives
    // out 32 (16 away).
    std::vector<int> nearest;
    int best = -1;
    for (const FrameBufferFormat& format : server.display().offered_frame_buffer_formats()) {
        // A format without depth bits is passed over when some were requested, however near it is;
        // a request for 0 lets it compete, at distance 0.
        if (format.alpha_bits || format.stencil_bits || format.accumulation_bits ||
            (requested > 0 && format.depth_bits == 0))
            continue;
        int distance = std::abs(format.depth_bits - requested);
        if (best < 0 || distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best &&
            std::find(nearest.begin(), nearest.end(), format.depth_bits) == nearest.end())
            nearest.push_back(format.depth_bits);
    }
    return nearest;
}

bool is_painted(const Image& frame)
{
    int showing_background = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            showing_background += frame.at(x, y) == unpainted_rgb;
    // At most one pixel in a hundred may show the background: 2000 of a 500 by 400 frame. The
    // division rounds down, so a frame of under 100 pixels may show none.
    return !frame.empty() && showing_background <= frame.width() * frame.height() / 100;
}

std::string runner()
{
    const char* command = std::getenv("HARNESS_RUNNER");
    return command ? command : "";
}

std::string reasons(const Limits& limits, Needs needs)
{
    std::string joined;
    // needs may combine several bits; a limit counts when it shares at least one of them.
    for (const Limit& limit : limits)
        if (unsigned(limit.lacks) & unsigned(needs))
            joined += (joined.empty() ? "" : "; ") + limit.why;
    return joined;
}

DisplayServer::DisplayServer(std::unique_ptr<Display> display) : display_(std::move(display)) {}

std::string DisplayServer::cannot_test(Needs needs) const
{
    Limits limits = display_->limits();
    for (const Limits& more : {runner_limits(), driver_limits()})
        limits.insert(limits.end(), more.begin(), more.end());
    return reasons(limits, needs);
}

Program::Program(DisplayServer& server, const std::string& path, std::vector<std::string> args)
    : server_(&server)
{
    start(server.environment(), path, std::move(args));
}

Program::Program(const Environment& environment, const std::string& path)
{
    start(environment, path, {});
}

void Program::start(const Environment& environment, const std::string& path,
                    std::vector<std::string> args)
{
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        fail("pipe failed");
    std::vector<std::string> words = {path};
    if (!runner().empty())
        words.insert(words.begin(), runner());
    words.insert(words.end(), args.begin(), args.end());
    if (server_)
        if (auto stand_in = server_->display().stand_in(path, args))
            words = *stand_in;
    int parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        end_with_parent(parent);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The originals have to go once duplicated, in[1] above all: a child holding the write end
        // of its own standard input would never read end of file there.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        setenv("MESA_DEBUG", "1", 1);  // report GL errors on stderr
        // Applied after MESA_DEBUG is set, so the given environment can override or unset it.
        apply_environment(environment);
        execv(words[0].c_str(), argv_of(words).data());
        // Reached only if execv fails; the message goes down the stderr pipe, so errors() shows
        // it, and the status is 127.
        dprintf(2, "cannot run %s: %s\n", words[0].c_str(), std::strerror(errno));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_fd_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
    // append_available reads until nothing is left, so a blocking descriptor would stall drain()
    // whenever the program is quiet.
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

Program::~Program()
{
    // Once running() has reaped the child, its id may belong to another process, so only a child
    // still running is signalled.
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(in_fd_);
    close(out_fd_);
    close(err_fd_);
}

Display& Program::display()
{
    if (!server_)
        fail("this program was started without a server of the harness's");
    return server_->display();
}

void Program::drain()
{
    append_available(out_fd_, out_);
    append_available(err_fd_, err_);
}

void Program::send_input(const std::string& text)
{
    if (write(in_fd_, text.data(), text.size()) != ssize_t(text.size()))
        fail("cannot write to the program's standard input");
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

// Why a wait ends early, for its failure: the program's status and what it
// wrote on stderr.
std::string Program::ended(const std::string& when)
{
    return "the program ended" + (when.empty() ? "" : " " + when) + ", with status " +
           std::to_string(status_) + ": " + errors();
}

bool Program::wait_for_output(const std::string& text, size_t from)
{
    auto end = Clock::now() + hang_deadline;
    while (output().find(text, from) == std::string::npos) {
        // Looks once more, because the text may have arrived between the loop's check and the
        // program's end.
        if (Clock::now() >= end || !running())
            return output().find(text, from) != std::string::npos;
        pause_briefly();
    }
    return true;
}

bool Program::running()
{
    // Anything but -1 means the child has been reaped, and a further waitpid would not find it.
    if (status_ != -1)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    // An exit code stands as it is; death by a signal becomes 128 plus its number, so SIGKILL (9)
    // gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

int Program::wait_exit()
{
    auto end = Clock::now() + hang_deadline;
    while (running()) {
        if (Clock::now() >= end)
            fail("the program did not end");
        pause_briefly();
    }
    drain();
    return status_;
}

double Program::cpu_seconds()
{
    if (server_ && window_)
        if (auto seconds = display().program_cpu_seconds(window_))
            return *seconds;
    // The last ')' is the one sought because the command name may itself contain parentheses; the
    // 2 steps over it and the blank after it.
    std::string text = read_file("/proc/" + std::to_string(pid_) + "/stat");
    // Fields after the parenthesised command name; utime and stime are the
    // 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stod(field);
    // At 100 ticks a second, a utime of 150 and a stime of 50 give 2.0 seconds.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

void Program::find_window(const std::string& title)
{
    auto end = Clock::now() + hang_deadline;
    while (!(window_ = display().find_window(title, pid_))) {
        if (!running())
            fail(ended("before its window appeared"));
        if (Clock::now() >= end)
            fail("no window titled \"" + title + "\" appeared");
        pause_briefly();
    }
}

Image Program::grab()
{
    return display().grab(window_);
}

void Program::sync()
{
    display().sync_with(window_, [this] { return running(); });
}

Image Program::settled_frame()
{
    sync();
    auto end = Clock::now() + hang_deadline;
    Image last = grab();
    auto unchanged_since = Clock::now();
    while (Clock::now() < end) {
        pause_briefly();
        Image next = grab();
        // A change or an unpainted frame restarts the quiet period, so a blank window never counts
        // as settled, however still it is.
        if (next != last || !is_painted(next)) {
            last = std::move(next);
            unchanged_since = Clock::now();
        } else if (Clock::now() - unchanged_since >= quiet_period) {
            return last;
        }
        if (!running())
            fail(ended());
    }
    fail("the window's picture did not settle");
}

Image Program::next_frame(const Image& before)
{
    return wait_for_frame([&](const Image& frame) { return frame != before; },
                          "a picture different from before");
}

Image Program::changed_frame(const Image& before)
{
    // settled_frame() alone could return the old picture, if the change had not yet begun.
    next_frame(before);
    return settled_frame();
}

Image Program::wait_for_frame(const std::function<bool(const Image&)>& wanted,
                              const std::string& what)
{
    auto end = Clock::now() + hang_deadline;
    for (;;) {
        // The look comes before the checks, so a wanted frame is returned even if the deadline has
        // passed or the program has just ended.
        Image frame = grab();
        if (wanted(frame))
            return frame;
        if (Clock::now() >= end)
            fail("waited in vain for " + what + "; last seen: " + size_of(frame));
        if (!running())
            fail(ended());
        // Used in place of pause_briefly() because clients under HeldClients draw nothing new
        // until the display lets them on.
        display().between_looks();
    }
}

Image Program::wait_for_frame(const Image& expected)
{
    return wait_for_frame([&](const Image& frame) { return frame == expected; },
                          "the expected " + size_of(expected) + " picture");
}

void Program::move_to(int x, int y)
{
    display().move_to(window_, x, y);
}

void Program::press(Button button)
{
    display().press(button);
}

void Program::release(Button button)
{
    display().release(button);
}

void Program::click(Button button)
{
    press(button);
    release(button);
}

void Program::key_escape()
{
    display().key_escape(window_);
}

void Program::close_box()
{
    display().close_box(window_);
}

void Program::resize(int width, int height)
{
    display().resize(window_, width, height);
}

void Program::set_iconic(bool iconic)
{
    display().set_iconic(window_, iconic);
}

void Program::destroy_window()
{
    display().destroy_window(window_);
}

Point Program::client_origin()
{
    return display().client_origin(window_);
}

std::optional<FrameBufferFormat> Program::frame_buffer_format()
{
    return display().frame_buffer_format(window_);
}

}  // namespace harness
