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

}  // namespace

Section describe_machine(const std::vector<MeasuredProgram>& programs)
{
    auto sample = std::find_if(programs.begin(), programs.end(),
                               [](const MeasuredProgram& program) { return program.ready(); });
    std::string gl = sample == programs.end() ? "?" : sample->renderer + "; " + sample->gl_version;
    utsname system;
    uname(&system);
    std::string glut = package_version("libglut3.12");
    std::ostringstream out;
    out << "| | |\n|---|---|\n"
        << "| Measured | " << utc_now() << " |\n"
        << "| CPU | " << field(harness::read_file("/proc/cpuinfo"), "model name", ':') << ", "
        << std::thread::hardware_concurrency() << " cores available to the run |\n"
        << "| System | " << field(harness::read_file("/etc/os-release"), "PRETTY_NAME", '=')
        << ", Linux " << system.release << " |\n"
        << "| X server | Xvfb (xvfb " << package_version("xvfb")
        << "), private, 2560x1600x24, as the tests use it |\n"
        << "| GL | " << gl << " |\n"
        << "| Mesa | libgl1-mesa-dri " << package_version("libgl1-mesa-dri") << " |\n"
        << "| GLFW | libglfw3 " << package_version("libglfw3") << " |\n"
        << "| freeglut | freeglut3-dev " << package_version("freeglut3-dev")
        << (glut == "not installed" ? "" : ", libglut3.12 " + glut) << " |\n"
        << "| Compiler | " << first_line_of("c++ --version 2>/dev/null")
        << ", Release build (-O3) |\n";
    return {out.str(), {}};
}

}  // namespace bench
