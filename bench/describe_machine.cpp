// The machine, the packages and the GL the figures were made with.
#include "measurements.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <thread>

namespace bench {
namespace {

// What command prints on its first line, or "" if it prints nothing.
std::string first_line_of(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        pclose(pipe);
    }
    return output.substr(0, output.find('\n'));
}

std::string package_version(const std::string& package)
{
    std::string version =
        first_line_of("dpkg-query -W -f='${Version}' " + package + " 2>/dev/null");
    return version.empty() ? "not installed" : version;
}

// The value of "key<separator>value" in text, or "?".
std::string field(const std::string& text, const std::string& key, char separator)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key, 0) != 0 || line.find(separator) == std::string::npos)
            continue;
        std::string value = line.substr(line.find(separator) + 1);
        value.erase(0, value.find_first_not_of(" \t\""));
        value.erase(value.find_last_not_of(" \t\"") + 1);
        return value;
    }
    return "?";
}

std::string utc_now()
{
    char date[64];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return date;
}

// A chroot (such as a machine of another release made with mmdebstrap)
// shares the kernel and the CPU with its host; its root is a directory of
// one of the host's file systems, so no mount of this process's view of
// them is at "/". The mount point is the fifth field of each line.
bool in_chroot()
{
    std::istringstream lines(harness::read_file("/proc/self/mountinfo"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5; ++i)
            fields >> field;
        if (field == "/")
            return false;
    }
    return true;
}

}  // namespace

std::string release_name()
{
    std::string os_release = harness::read_file("/etc/os-release");
    std::string name = field(os_release, "NAME", '=');
    std::string version = field(os_release, "VERSION_ID", '=');
    name = name.substr(0, name.find(' '));  // "Debian GNU/Linux": "Debian"
    return version == "?" ? name : name + " " + version;
}

double load_average()
{
    double one_minute = -1;
    std::istringstream(harness::read_file("/proc/loadavg")) >> one_minute;
    return one_minute;
}

Section describe_machine(const std::vector<MeasuredProgram>& programs)
{
    auto sample = std::find_if(programs.begin(), programs.end(),
                               [](const MeasuredProgram& program) { return program.ready(); });
    std::string gl = "?";
    std::string glfw = "?";
    if (sample != programs.end()) {
        gl = sample->renderer + "; " + sample->gl_version;
        glfw = sample->glfw_version;
    }
    utsname system;
    uname(&system);
    std::ostringstream out;
    out << "| | |\n|---|---|\n"
        << "| Measured | " << utc_now() << " |\n"
        << "| CPU | " << field(harness::read_file("/proc/cpuinfo"), "model name", ':') << ", "
        << std::thread::hardware_concurrency() << " cores available to the run |\n"
        << "| System | " << field(harness::read_file("/etc/os-release"), "PRETTY_NAME", '=')
        << (in_chroot() ? " in a chroot on its host, whose kernel is" : ",") << " Linux "
        << system.release << " |\n"
        << "| Locale | " << measured_locale << " (LC_ALL), for every program |\n"
        << "| X server | Xvfb (xvfb " << package_version("xvfb")
        << "), private, 2560x1600x24, as the tests use it |\n"
        << "| GL | " << gl << " |\n"
        << "| Mesa | libgl1-mesa-dri " << package_version("libgl1-mesa-dri") << " |\n"
        << "| GLFW | libglfw3 " << package_version("libglfw3") << "; the programs ran with " << glfw
        << " |\n"
        << "| Compiler | " << first_line_of("c++ --version 2>/dev/null")
        << ", Release build (-O3) |\n";
    return {out.str(), {}};
}

}  // namespace bench

namespace bench {

Section describe_web(WebPages& pages)
{
    // The bare page's context says what WebGL draws with.
    WebPages::Page page = pages.open_bare("bare_web.html?width=16&height=16&depth=0");
    pages.first_frame(page);
    nlohmann::json renderer = pages.evaluate(page, R"(
(() => {
  const gl = document.getElementById('canvas').getContext('webgl2');
  const names = gl.getExtension('WEBGL_debug_renderer_info');
  return String(gl.getParameter(names ? names.UNMASKED_RENDERER_WEBGL : gl.RENDERER)) + '; ' +
         String(gl.getParameter(gl.VERSION));
})()
)");
    pages.close(page);
    std::ostringstream out;
    out << "| | |\n|---|---|\n"
        << "| Measured | " << utc_now() << ", on the machine above |\n"
        << "| Browser | " << pages.version() << " (chromium " << package_version("chromium")
        << "), headless, private profile, 1600x1200 CSS pixels at a device pixel ratio of 1 |\n"
        << "| WebGL | " << (renderer.is_string() ? renderer.get<std::string>() : "?") << " |\n"
        << "| Compiler | " << first_line_of("emcc --version 2>/dev/null") << " (emscripten "
        << package_version("emscripten") << "), Release build (-O3) |\n"
        << "| Server | the harness's static server on 127.0.0.1, the files as they are |\n";
    return {out.str(), {}};
}

}  // namespace bench
