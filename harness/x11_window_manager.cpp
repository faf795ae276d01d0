#include "x11_window_manager.h"

#include "fail.h"
#include "process.h"
#include "x11_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace harness {
namespace {

std::string hex_id(WindowId window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
    return text;
}

// The window a window property of this name holds, or None.
Window window_property(::Display* display, Window window, const char* name)
{
    Window found = None;
    with_property(display, window, name, XA_WINDOW, 1,
                  [&](unsigned char* data, int format, unsigned long count) {
                      if (format == 32 && count == 1)
                          found = Window(*reinterpret_cast<unsigned long*>(data));
                  });
    return found;
}

// A manager manages the screen once it owns the screen's manager selection
// and has set the EWMH check window, which names itself: both come after
// it has taken the root window's substructure, so every window mapped from
// then on is its.
bool manages_screen(::Display* display)
{
    const int screen = DefaultScreen(display);
    const std::string selection = "WM_S" + std::to_string(screen);
    if (XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) == None)
        return false;
    const char* check = "_NET_SUPPORTING_WM_CHECK";
    Window child = window_property(display, RootWindow(display, screen), check);
    return child != None && window_property(display, child, check) == child;
}

// A manager run in a private directory of its own, ended with the test
// process should that end first.
class ManagerProcess : public WindowManager {
public:
    ManagerProcess(std::string name, const std::string& display_name)
        : WindowManager(display_name),
          name_(std::move(name)),
          dir_(make_temporary_directory("harness-wm"))
    {
    }
    ~ManagerProcess() override { stop(); }

    std::string name() const override { return name_; }
    void stop() override
    {
        if (pid_ > 0)
            end_process(pid_, milliseconds(2000));
        pid_ = -1;
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
        dir_.clear();
    }

    // Starts words and returns once the manager manages display's screen.
    void start(const std::vector<std::string>& words, ::Display* display,
               const std::string& package)
    {
        std::vector<std::string> command = {"setpriv", "--pdeathsig", "KILL"};
        command.insert(command.end(), words.begin(), words.end());
        pid_ = spawn_quietly(command, -1,
                             {{"DISPLAY", display_name_},
                              {"XDG_CONFIG_HOME", dir_},
                              {"XDG_CACHE_HOME", dir_},
                              {"XDG_DATA_HOME", dir_},
                              {"XDG_RUNTIME_DIR", dir_},
                              {"WAYLAND_DISPLAY", ""}});
        auto end = Clock::now() + hang_deadline;
        while (!manages_screen(display) || !ready()) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                pid_ = -1;
            if (pid_ < 0 || Clock::now() >= end)
                fail(name_ + " did not start (is the " + package + " package installed?)");
            pause_briefly();
        }
    }

protected:
    // What else it needs before it takes commands.
    virtual bool ready() const { return true; }
    const std::string& dir() const { return dir_; }

private:
    std::string name_;
    std::string dir_;
    int pid_ = -1;
};

// i3, a tiling manager: it gives a new window all of its workspace, less
// its borders and title bar. A window made floating takes any size; the
// harness resizes that way.
class I3 : public ManagerProcess {
public:
    I3(const std::string& display_name, ::Display* display)
        : ManagerProcess("i3", display_name), display_(display)
    {
        write_config();
        start({"i3", "-c", config_path()}, display, "i3-wm and fonts-dejavu-core");
    }

    // A floating window takes the size its program asks for: i3 handles
    // its configure requests so, frame and all. The request comes after
    // the command, which i3 has carried out once i3-msg ends.
    void resize(WindowId window, int width, int height) override
    {
        command("[id=" + std::to_string(window) + "] floating enable");
        XResizeWindow(display_, Window(window), unsigned(width), unsigned(height));
        XSync(display_, False);
    }

    Limits limits() const override { return {{Needs::minimising, "i3 has no minimised state"}}; }

private:
    // i3 draws its title bars with this font, and without an IPC socket
    // named here it would put one in the user's runtime directory.
    void write_config() const
    {
        std::ofstream config(config_path());
        config << "# i3 config file (v4)\n"
               << "font pango:DejaVu Sans 8\n"
               << "ipc-socket " << socket_path() << "\n";
        if (!config.flush())
            fail("cannot write i3's configuration");
    }

    bool ready() const override { return std::filesystem::exists(socket_path()); }
    std::string config_path() const { return dir() + "/config"; }
    std::string socket_path() const { return dir() + "/ipc"; }

    // i3-msg ends once i3 has carried the command out.
    void command(const std::string& text)
    {
        run({"i3-msg", "-s", socket_path(), text}, "i3 to do \"" + text + "\"");
    }

    ::Display* display_;
};

// openbox, a stacking manager: it frames a window where it asks to be,
// shrunk to fit the screen.
class Openbox : public ManagerProcess {
public:
    Openbox(const std::string& display_name, ::Display* display)
        : ManagerProcess("openbox", display_name)
    {
        start({"openbox", "--replace", "--sm-disable"}, display, "openbox");
    }

    // The EWMH request, whose size is the client area's.
    void resize(WindowId window, int width, int height) override
    {
        run({"wmctrl", "-i", "-r", hex_id(window), "-e",
             "0,-1,-1," + std::to_string(width) + "," + std::to_string(height)},
            "openbox to resize the window");
    }
};

}  // namespace

// wmctrl asks the manager to close the window (_NET_CLOSE_WINDOW), as the
// user does through its close button, key or menu.
void WindowManager::close(WindowId window)
{
    run({"wmctrl", "-i", "-c", hex_id(window)}, name() + " to close the window");
}

void WindowManager::run(const std::vector<std::string>& words, const std::string& what) const
{
    int pid = spawn_quietly(words, -1, {{"DISPLAY", display_name_}});
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("could not get " + what + " (is the " + words[0] + " command installed?)");
}

std::string window_manager_kind()
{
    const char* kind = std::getenv("HARNESS_WM");
    return kind ? kind : "";
}

std::unique_ptr<WindowManager> start_window_manager(const std::string& display_name,
                                                    ::Display* display)
{
    const std::string kind = window_manager_kind();
    if (kind.empty())
        return nullptr;
    if (kind == "i3")
        return std::make_unique<I3>(display_name, display);
    if (kind == "openbox")
        return std::make_unique<Openbox>(display_name, display);
    fail("HARNESS_WM names no window manager the harness knows: " + kind);
}

}  // namespace harness
