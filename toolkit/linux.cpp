// Linux: one binary runs on X11 or natively on Wayland, whichever GLFW
// library it is started with. The window system is chosen here once, as
// GLFW starts, from the table below (x11.cpp, wayland.cpp); the rest is
// what Linux does alike on both: the program's name, and its standard
// descriptors and SIGPIPE.
#include "glfw_platforms.h"
#include "platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace toolkit::platform {
namespace {

// A program started with descriptor 0, 1 or 2 closed would have that number
// handed out by the next open: the connection to the display could become
// descriptor 2, and a GL driver's warning on stderr would then go into the
// protocol stream and leave the program waiting for a reply that never
// comes. So /dev/null is opened on each closed one (open takes the lowest
// free number) before anything else runs: from the executable's preinit
// array, which the dynamic loader runs before any library's initialiser.
void open_closed_standard_descriptors(int, char**, char**)
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

using PreinitFunction = void (*)(int, char**, char**);
[[gnu::section(".preinit_array"), gnu::used]] const PreinitFunction open_descriptors_first =
    open_closed_standard_descriptors;

// In order of preference: natively on Wayland where a compositor is
// named and can be reached, on X11 otherwise.
const Platform* const platforms[] = {&wayland_platform, &x11_platform};

bool glfw_exports(const char* function)
{
    return dlsym(RTLD_DEFAULT, function) != nullptr;
}

bool names_a_display(const Platform& platform)
{
    const char* name = std::getenv(platform.display_variable);
    return name && *name;
}

// Why the display named for the platform cannot be reached, as GLFW's
// messages put it ("Wayland: no compositor at ..."); empty where none is
// named, or it may be reached.
std::string named_but_unreachable(const Platform& platform)
{
    if (!names_a_display(platform) || !platform.why_unreachable)
        return {};
    std::string why = platform.why_unreachable();
    return why.empty() ? why : platform.name + (": " + why);
}

// The platforms of the table whose display is not known to be
// unreachable; why each of the others is not, in unreachable.
std::vector<const Platform*> usable_platforms(std::string& unreachable)
{
    std::vector<const Platform*> usable;
    for (const Platform* platform : platforms) {
        std::string why = named_but_unreachable(*platform);
        if (why.empty())
            usable.push_back(platform);
        else
            unreachable += (unreachable.empty() ? "" : "; ") + why;
    }
    return usable;
}

// GLFW 3.4 and later is one library with every window system it was built
// for, and takes the one to use as a hint; left to itself it would try
// Wayland first even on an X11 session, where libwayland complains on
// stderr. So the first usable platform that has a display named and that
// the library supports is named to it, X11 where none is.
const Platform* choose_for_glfw_3_4(const std::vector<const Platform*>& usable)
{
    using Supported = int (*)(int);
    auto supported = reinterpret_cast<Supported>(dlsym(RTLD_DEFAULT, "glfwPlatformSupported"));
    const Platform* chosen = &x11_platform;
    for (const Platform* candidate : usable)
        if (names_a_display(*candidate) && supported && supported(candidate->glfw_platform)) {
            chosen = candidate;
            break;
        }
    glfwInitHint(glfw34::platform_hint, chosen->glfw_platform);
    return chosen;
}

// GLFW 3.3 came as one library per window system, each exporting its own
// native access function: the library decides. Where its display cannot
// be reached GLFW is not started on it (nullptr), so that it has no
// library complain on stderr (libwayland) beside the toolkit's one line.
const Platform* choose_for_glfw_3_3(const std::vector<const Platform*>& usable)
{
    const Platform* library = &x11_platform;
    for (const Platform* candidate : platforms)
        if (glfw_exports(candidate->glfw_3_3_export)) {
            library = candidate;
            break;
        }
    return std::find(usable.begin(), usable.end(), library) != usable.end() ? library : nullptr;
}

// Asks the GLFW library this process runs with, not the one it was built
// against: the two can differ.
bool glfw_is_at_least_3_4()
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    glfwGetVersion(&major, &minor, &revision);
    return major > 3 || (major == 3 && minor >= 4);
}

}  // namespace

// The executable's own file name, whatever name it was started by. Once
// the file has been replaced (a rebuild while the program runs), the
// kernel adds " (deleted)" to the link, which is no part of the name.
std::string program_name()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "program";
    std::string name(path, size_t(length));
    const std::string replaced = " (deleted)";
    if (name.size() > replaced.size() &&
        name.compare(name.size() - replaced.size(), replaced.size(), replaced) == 0)
        name.resize(name.size() - replaced.size());
    return name.substr(name.rfind('/') + 1);
}

// A write to a connection the server has closed would otherwise end the
// program by SIGPIPE, silently, before the window system's library can
// report the lost connection; ignored, the write fails and it does.
const Platform* start(std::string& unreachable)
{
    const std::vector<const Platform*> usable = usable_platforms(unreachable);
    const Platform* chosen =
        glfw_is_at_least_3_4() ? choose_for_glfw_3_4(usable) : choose_for_glfw_3_3(usable);
    if (!chosen || !glfwInit())
        return nullptr;
    std::signal(SIGPIPE, SIG_IGN);
    chosen->watch_for_display_errors();
    return chosen;
}

}  // namespace toolkit::platform
