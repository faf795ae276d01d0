// Runs every benchmark on one private Xvfb and writes the figures into the
// performance document: start-up to the first frame against bare GLFW and
// bare freeglut programs, spincube's frame rate against a bare GLFW loop,
// CPU at rest of the static programs, and spincube's resident memory while
// it spins. bench/run builds and starts this; see docs/performance.md.
//
//   bench_driver [--runs N] [--template FILE] [--output FILE]
#include <harness.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using harness::Clock;
using std::chrono::milliseconds;

// Bounds the figures are held to.
const double startup_ratio_bound = 1.10;   // program / bare GLFW, at most
const double frame_rate_ratio_bound = 0.98;  // spincube / bare loop, at least
const double rest_cpu_bound = 1.0;         // percent of one core, below
const long rss_growth_bound_kib = 1024;    // 10 s to 60 s, at most

const int warmup_frames = 100;
const int frame_rate_measure_ms = 1500;
const int frame_rate_runs = 12;  // pairs, one of each, back to back
const int glx_step_runs = 10;
const int rest_seconds = 10;
const int memory_checkpoints[] = {10, 20, 30, 40, 50, 60};

// ---------------------------------------------------------------------------
// Small helpers.

long long now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...)
{
    char buffer[1024];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

std::string trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string command_output(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void progress(const std::string& what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    double place = q * double(values.size() - 1);
    size_t below = size_t(std::floor(place));
    size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (place - double(below));
}

double median(const std::vector<double>& values)
{
    return quantile(values, 0.5);
}

// "12.3 (11.9-12.8)": median and interquartile range.
std::string median_iqr(const std::vector<double>& values, const char* pattern = "%.1f")
{
    return format(pattern, median(values)) + " (" + format(pattern, quantile(values, 0.25)) +
           "–" + format(pattern, quantile(values, 0.75)) + ")";
}

// ---------------------------------------------------------------------------
// The programs.

struct ProgramEntry {
    std::string name;
    std::string title;
    std::string path;
    // From the program's own first-frame run.
    bool ready = false;
    std::string not_ready;
    int width = 0;
    int height = 0;
    bool double_buffered = false;
    int depth_bits = 0;  // as asked of GLFW
    std::string got_framebuffer;
};

std::vector<ProgramEntry> read_programs(const std::string& source_dir,
                                        const std::string& build_dir)
{
    std::vector<ProgramEntry> programs;
    std::ifstream list(source_dir + "/programs.list");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] < 'a' || line[0] > 'z')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '|'))
            fields.push_back(trim(field));
        if (fields.size() < 2)
            continue;
        ProgramEntry entry;
        entry.name = fields[0].substr(fields[0].rfind('/') + 1);
        entry.title = fields[1];
        if (entry.title.size() >= 2 && entry.title.front() == '"' && entry.title.back() == '"')
            entry.title = entry.title.substr(1, entry.title.size() - 2);
        entry.path = build_dir + "/" + entry.name;
        programs.push_back(entry);
    }
    if (programs.empty())
        throw std::runtime_error("no programs in " + source_dir + "/programs.list");
    return programs;
}

// ---------------------------------------------------------------------------
// Runs under the shim.

struct Settings {
    std::string display;
    std::string shim;
    std::string work_dir;
};

struct ShimRun {
    bool ok = false;
    std::string error;
    long long started_ns = 0;  // just before fork
    std::vector<std::pair<std::string, long long>> stamps;  // ns after started_ns
    std::map<std::string, std::string> info;                // the other report lines
    std::vector<std::string> hints;
};

std::string hint_name(int hint)
{
    switch (hint) {
    case 0x21001: return "GLFW_RED_BITS";
    case 0x21002: return "GLFW_GREEN_BITS";
    case 0x21003: return "GLFW_BLUE_BITS";
    case 0x21004: return "GLFW_ALPHA_BITS";
    case 0x21005: return "GLFW_DEPTH_BITS";
    case 0x21006: return "GLFW_STENCIL_BITS";
    case 0x21010: return "GLFW_DOUBLEBUFFER";
    case 0x20003: return "GLFW_RESIZABLE";
    case 0x20004: return "GLFW_VISIBLE";
    default: return format("0x%x", hint);
    }
}

// Starts argv with the shim preloaded and the given BENCH_ settings, waits
// for it to end (at most timeout) and reads what the shim wrote.
ShimRun run_with_shim(const Settings& settings, const std::vector<std::string>& argv,
                      const std::vector<std::string>& bench_env, milliseconds timeout)
{
    static int serial = 0;
    std::string output = settings.work_dir + format("/run%d.out", ++serial);
    std::string log = settings.work_dir + format("/run%d.log", serial);
    unlink(output.c_str());

    // Everything is prepared before the clock starts.
    std::vector<std::string> env_words;
    for (char** variable = environ; *variable; ++variable) {
        std::string word = *variable;
        if (word.rfind("DISPLAY=", 0) == 0 || word.rfind("LD_PRELOAD=", 0) == 0 ||
            word.rfind("BENCH_", 0) == 0 || word.rfind("MESA_DEBUG=", 0) == 0)
            continue;
        env_words.push_back(word);
    }
    env_words.push_back("DISPLAY=" + settings.display);
    env_words.push_back("LD_PRELOAD=" + settings.shim);
    env_words.push_back("BENCH_OUTPUT=" + output);
    env_words.insert(env_words.end(), bench_env.begin(), bench_env.end());
    std::vector<char*> envp;
    for (std::string& word : env_words)
        envp.push_back(word.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_words = argv;
    std::vector<char*> args;
    for (std::string& word : arg_words)
        args.push_back(word.data());
    args.push_back(nullptr);
    int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null_fd = open("/dev/null", O_RDONLY);

    ShimRun run;
    run.started_ns = now_ns();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(null_fd, 0);
        dup2(log_fd, 1);
        dup2(log_fd, 2);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(log_fd);
    close(null_fd);
    if (pid < 0) {
        run.error = "fork failed";
        return run;
    }

    int status = 0;
    auto deadline = Clock::now() + timeout;
    bool ended = false;
    while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(1));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.error = "did not reach its first glFlush within " +
                    std::to_string(timeout.count()) + " ms";
        return run;
    }
    std::string log_text = trim(read_file(log));
    std::ifstream report(output);
    if (!report) {
        run.error = WIFEXITED(status)
                        ? format("ended with status %d without a flush", WEXITSTATUS(status))
                        : format("ended by signal %d", WTERMSIG(status));
        if (!log_text.empty())
            run.error += ": " + log_text.substr(0, 300);
        return run;
    }
    std::string line;
    while (std::getline(report, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        if (key == "stamp") {
            std::istringstream stamp(rest);
            std::string name;
            long long ns = 0;
            stamp >> name >> ns;
            run.stamps.emplace_back(name, ns - run.started_ns);
        } else if (key == "hint") {
            std::istringstream hint(rest);
            std::string code;
            int value = 0;
            hint >> code >> value;
            run.hints.push_back(hint_name(int(std::stol(code, nullptr, 16))) + "=" +
                                std::to_string(value));
        } else {
            run.info[key] = rest;
        }
    }
    run.ok = true;
    return run;
}

ShimRun first_frame(const Settings& settings, const std::vector<std::string>& argv)
{
    return run_with_shim(settings, argv, {"BENCH_MODE=first-frame"}, milliseconds(15000));
}

long long stamp_of(const ShimRun& run, const std::string& name)
{
    for (const auto& stamp : run.stamps)
        if (stamp.first == name)
            return stamp.second;
    return -1;
}

// Time from just before fork to the first frame on the window, in ms: the
// return of the first glFlush, or of the swap after it when double-buffered.
double startup_ms(const ShimRun& run)
{
    long long swap = std::max(stamp_of(run, "glfwSwapBuffers>"), stamp_of(run, "glutSwapBuffers>"));
    return double(swap >= 0 ? swap : stamp_of(run, "glFlush>")) / 1e6;
}

// ---------------------------------------------------------------------------
// 1. Start-up to the first frame.

enum Variant { toolkit_program, bare_glfw, bare_glfw_triangle, bare_glut, variant_count };
const char* const variant_names[variant_count] = {"program (toolkit)", "bare GLFW",
                                                  "bare GLFW + triangle", "bare freeglut"};

struct Startup {
    std::vector<double> ms[variant_count];
    std::string error;
};

struct PhaseTable {
    // Phase label -> durations in ms; and the median start of each phase.
    std::map<std::string, std::vector<double>> durations;
    std::map<std::string, std::vector<double>> starts;
};

// Splits a run into the intervals between consecutive stamps: "in glfwInit"
// between its entry and return, "X → Y" between two calls.
void add_phases(PhaseTable& table, const ShimRun& run)
{
    std::vector<std::pair<std::string, long long>> stamps = run.stamps;
    std::stable_sort(stamps.begin(), stamps.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::string previous = "fork";
    long long previous_ns = 0;
    for (const auto& stamp : stamps) {
        const std::string& name = stamp.first;
        std::string label;
        bool entry = !name.empty() && name.back() == '<';
        bool exit = !name.empty() && name.back() == '>';
        std::string base = (entry || exit) ? name.substr(0, name.size() - 1) : name;
        std::string previous_base = previous;
        bool previous_entry = !previous.empty() && previous.back() == '<';
        if (previous_entry || (!previous.empty() && previous.back() == '>'))
            previous_base = previous.substr(0, previous.size() - 1);
        if (exit && previous_entry && previous_base == base) {
            label = "in " + base + "()";
        } else {
            std::string from = previous == "fork"     ? "fork"
                               : previous == "loaded" ? "libraries loaded"
                               : previous_entry       ? "entering " + previous_base + "()"
                                                      : previous_base + "() returned";
            std::string to = name == "loaded" ? "libraries loaded"
                             : entry          ? base + "() called"
                                              : base + "() returned";
            label = from + " → " + to;
        }
        table.durations[label].push_back(double(stamp.second - previous_ns) / 1e6);
        table.starts[label].push_back(double(previous_ns) / 1e6);
        previous = name;
        previous_ns = stamp.second;
    }
}

std::vector<std::string> variant_args(int variant, const ProgramEntry& program)
{
    if (variant == toolkit_program)
        return {program.path};
    std::vector<std::string> args = {variant == bare_glut ? BENCH_BARE_GLUT : BENCH_BARE_GLFW,
                                     std::to_string(program.width),
                                     std::to_string(program.height),
                                     program.double_buffered ? "double" : "single",
                                     std::to_string(program.depth_bits),
                                     program.title};
    if (variant == bare_glfw_triangle)
        args.push_back("triangle");
    return args;
}

// Where a program's start-up goes, from its stamps, in ms: the window
// opened and shown; the program's own GL set-up; the toolkit's stipple
// refresh before the first reshape, which is the context's first draw;
// the reshape and the scene; the flush. For a bare program only the
// first, the last and "clear" (everything between) apply.
struct Breakdown {
    std::vector<double> open, setup, stipple, scene, flush;
};

void add_breakdown(Breakdown& breakdown, const ShimRun& run, bool toolkit)
{
    auto at = [&](const char* name) { return double(stamp_of(run, name)) / 1e6; };
    double flush_begin = at("glFlush<");
    breakdown.flush.push_back(startup_ms(run) - flush_begin);
    if (!toolkit) {
        double opened = at("glfwCreateWindow>");
        if (opened < 0)
            opened = at("glutCreateWindow>");
        breakdown.open.push_back(opened);
        breakdown.scene.push_back(flush_begin - opened);
        return;
    }
    double shown = at("glfwShowWindow>");
    double stipple = at("glGetPolygonStipple<");
    double viewport = at("glViewport<");
    breakdown.open.push_back(shown);
    if (stipple >= 0 && viewport >= stipple) {
        breakdown.setup.push_back(stipple - shown);
        breakdown.stipple.push_back(viewport - stipple);
        breakdown.scene.push_back(flush_begin - viewport);
    }
}

// ---------------------------------------------------------------------------
// Reading the processes.

long rss_kib(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// ---------------------------------------------------------------------------
// The document.

struct Report {
    std::map<std::string, std::string> sections;
    std::vector<std::string> misses;  // bounds not met
};

void write_document(const std::string& template_path, const std::string& output_path,
                    const Report& report)
{
    std::ifstream input(template_path);
    if (!input)
        throw std::runtime_error("cannot read " + template_path);
    std::ostringstream document;
    std::string line;
    while (std::getline(input, line)) {
        if (line.size() > 4 && line.rfind("@@", 0) == 0 && line.compare(line.size() - 2, 2, "@@") == 0) {
            std::string key = line.substr(2, line.size() - 4);
            auto section = report.sections.find(key);
            if (section == report.sections.end())
                throw std::runtime_error("the template asks for an unknown section " + key);
            document << section->second;
        } else {
            document << line << '\n';
        }
    }
    std::string temporary = output_path + ".new";
    {
        std::ofstream output(temporary);
        output << document.str();
        if (!output)
            throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), output_path.c_str()) != 0)
        throw std::runtime_error("cannot write " + output_path);
}

std::string package_version(const std::string& package)
{
    std::string version =
        command_output("dpkg-query -W -f='${Version}' " + package + " 2>/dev/null");
    return version.empty() ? "not installed" : version;
}

std::string machine_section(const ShimRun& sample)
{
    std::string cpu = "unknown";
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) {
            cpu = trim(line.substr(line.find(':') + 1));
            break;
        }
    utsname system;
    uname(&system);
    std::string os = command_output(". /etc/os-release 2>/dev/null && echo \"$PRETTY_NAME\"");
    char date[64];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    auto info = [&](const char* key) {
        auto found = sample.info.find(key);
        return found == sample.info.end() ? std::string("?") : found->second;
    };
    std::ostringstream out;
    out << "| | |\n|---|---|\n";
    out << "| Measured | " << date << " |\n";
    out << "| CPU | " << cpu << ", " << std::thread::hardware_concurrency()
        << " cores available to the run |\n";
    out << "| System | " << (os.empty() ? "?" : os) << ", Linux " << system.release << " |\n";
    out << "| X server | Xvfb (xvfb " << package_version("xvfb")
        << "), private, 2560x1600x24, as the tests use it |\n";
    out << "| GL | " << info("renderer") << "; " << info("gl_version") << " |\n";
    out << "| Mesa | libgl1-mesa-dri " << package_version("libgl1-mesa-dri") << " |\n";
    out << "| GLFW | libglfw3 " << package_version("libglfw3") << " |\n";
    std::string glut = package_version("libglut3.12");
    out << "| freeglut | freeglut3-dev " << package_version("freeglut3-dev")
        << (glut == "not installed" ? "" : ", libglut3.12 " + glut) << " |\n";
    out << "| Compiler | " << command_output("c++ --version 2>/dev/null | head -1")
        << ", Release build (-O3) |\n";
    return out.str();
}

std::string verdict(bool met)
{
    return met ? "met" : "**not met**";
}

// ---------------------------------------------------------------------------

struct Options {
    int runs = 20;
    std::string template_path = BENCH_TEMPLATE;
    std::string output_path = SOURCE_DIR "/docs/performance.md";
};

Options parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (word == "--template" && i + 1 < argc)
            options.template_path = argv[++i];
        else if (word == "--output" && i + 1 < argc)
            options.output_path = argv[++i];
        else
            throw std::runtime_error("usage: bench_driver [--runs N] [--template FILE] "
                                     "[--output FILE]");
    }
    return options;
}

int run(int argc, char** argv)
{
    Options options = parse_options(argc, argv);
    auto started = Clock::now();
    Report report;

    char work_template[] = "/tmp/bench.XXXXXX";
    if (!mkdtemp(work_template))
        throw std::runtime_error("cannot make a temporary directory");
    Settings settings;
    settings.work_dir = work_template;
    settings.shim = BENCH_SHIM;

    harness::XServer server;
    settings.display = server.display_name();
    progress("private Xvfb on " + settings.display);

    std::vector<ProgramEntry> programs = read_programs(SOURCE_DIR, BUILD_DIR);

    // Each program once: what window it opens, and that the shim sees its
    // own glFlush. A program still a placeholder ends without a frame.
    ShimRun machine_sample;
    for (ProgramEntry& program : programs) {
        ShimRun run = first_frame(settings, {program.path});
        std::string caller = run.info.count("caller") ? real_path(run.info["caller"]) : "";
        std::istringstream window(run.info["window"]);
        window >> program.width >> program.height;
        std::string title;
        std::getline(window, title);
        if (!title.empty())
            title.erase(0, 1);
        for (const std::string& hint : run.hints) {
            if (hint.rfind("GLFW_DOUBLEBUFFER=", 0) == 0)
                program.double_buffered = hint.back() != '0';
            if (hint.rfind("GLFW_DEPTH_BITS=", 0) == 0)
                program.depth_bits = std::atoi(hint.c_str() + 16);
        }
        program.got_framebuffer = run.info["framebuffer"];
        if (!run.ok)
            program.not_ready = run.error;
        else if (caller != real_path(program.path))
            program.not_ready = "its first glFlush came from " + caller + ", not the program";
        else if (program.width <= 0 || title != program.title)
            program.not_ready = "its window (\"" + title + "\") is not the listed one";
        program.ready = program.not_ready.empty();
        if (program.ready && machine_sample.info.empty())
            machine_sample = run;
        progress(program.name + ": " +
                 (program.ready ? format("%dx%d %s-buffered, depth %d asked, got %s",
                                         program.width, program.height,
                                         program.double_buffered ? "double" : "single",
                                         program.depth_bits, program.got_framebuffer.c_str())
                                : "not measured: " + program.not_ready));
    }
    report.sections["machine"] = machine_section(machine_sample);

    // The bare programs' flushes must be seen as theirs too.
    std::map<std::string, std::string> bare_framebuffer[variant_count];
    for (const ProgramEntry& program : programs) {
        if (!program.ready)
            continue;
        for (int variant : {bare_glfw, bare_glfw_triangle, bare_glut}) {
            std::vector<std::string> args = variant_args(variant, program);
            const std::string& path = args[0];
            ShimRun run = first_frame(settings, args);
            if (!run.ok)
                throw std::runtime_error(std::string(variant_names[variant]) + " for " +
                                         program.name + ": " + run.error);
            if (real_path(run.info["caller"]) != real_path(path))
                throw std::runtime_error(std::string(variant_names[variant]) +
                                         ": the shim caught a glFlush from " +
                                         run.info["caller"]);
            bare_framebuffer[variant][program.name] = run.info["framebuffer"];
        }
    }

    // 1. Start-up: rounds of every ready program and its two bare
    // counterparts, their order turned each round.
    progress(format("start-up to the first frame, %d runs of each", options.runs));
    std::map<std::string, Startup> startups;
    PhaseTable phases[variant_count];
    std::map<std::string, Breakdown[variant_count]> breakdowns;
    for (int round = 0; round < options.runs; ++round) {
        for (const ProgramEntry& program : programs) {
            if (!program.ready)
                continue;
            Startup& startup = startups[program.name];
            for (int step = 0; step < variant_count; ++step) {
                int variant = (step + round) % variant_count;
                ShimRun run = first_frame(settings, variant_args(variant, program));
                if (!run.ok) {
                    startup.error = run.error;
                    continue;
                }
                startup.ms[variant].push_back(startup_ms(run));
                if (!program.double_buffered)
                    add_phases(phases[variant], run);
                add_breakdown(breakdowns[program.name][variant], run, variant == toolkit_program);
            }
        }
    }

    {
        std::ostringstream out;
        out << "| Program | Window | Program, ms | Bare GLFW, ms | Bare GLFW + triangle, ms | "
               "Bare freeglut, ms | Program / bare GLFW (at most "
            << format("%.2f", startup_ratio_bound)
            << ") | Program / bare GLFW + triangle | Program / bare freeglut |\n";
        out << "|---|---|---|---|---|---|---|---|---|\n";
        std::vector<double> ratios[variant_count];
        for (const ProgramEntry& program : programs) {
            if (!program.ready) {
                out << "| " << program.name << " | | not measured: " << program.not_ready
                    << " | | | | | | |\n";
                report.misses.push_back(program.name + " start-up not measured: " +
                                        program.not_ready);
                continue;
            }
            const Startup& startup = startups[program.name];
            if (!startup.error.empty())
                report.misses.push_back(program.name + " start-up: some runs failed: " +
                                        startup.error);
            double own = median(startup.ms[toolkit_program]);
            double ratio[variant_count];
            for (int variant = 1; variant < variant_count; ++variant) {
                ratio[variant] = own / median(startup.ms[variant]);
                ratios[variant].push_back(ratio[variant]);
            }
            bool met = ratio[bare_glfw] <= startup_ratio_bound;
            if (!met)
                report.misses.push_back(format("%s start-up is %.2f times bare GLFW's",
                                               program.name.c_str(), ratio[bare_glfw]));
            out << "| " << program.name << " | "
                << format("%dx%d, %s, depth %d", program.width, program.height,
                          program.double_buffered ? "double" : "single", program.depth_bits);
            for (int variant = 0; variant < variant_count; ++variant)
                out << " | " << median_iqr(startup.ms[variant]);
            out << " | " << format("%.3f", ratio[bare_glfw]) << (met ? "" : " **over**") << " | "
                << format("%.3f", ratio[bare_glfw_triangle]) << " | "
                << format("%.3f", ratio[bare_glut]) << " |\n";
        }
        auto range = [](const std::vector<double>& values) {
            return format("%.3f", *std::min_element(values.begin(), values.end())) + " to " +
                   format("%.3f", *std::max_element(values.begin(), values.end()));
        };
        if (!ratios[bare_glfw].empty()) {
            double worst = *std::max_element(ratios[bare_glfw].begin(), ratios[bare_glfw].end());
            out << "\nAcross the programs: ratio to bare GLFW " << range(ratios[bare_glfw])
                << " (at most " << format("%.2f", startup_ratio_bound) << ": "
                << verdict(worst <= startup_ratio_bound) << "); to bare GLFW + triangle "
                << range(ratios[bare_glfw_triangle]) << "; to bare freeglut "
                << range(ratios[bare_glut]) << ".\n";
            std::vector<double> glut_to_glfw;
            for (const ProgramEntry& program : programs)
                if (program.ready)
                    glut_to_glfw.push_back(median(startups[program.name].ms[bare_glut]) /
                                           median(startups[program.name].ms[bare_glfw]));
            out << "Bare freeglut / bare GLFW, the same window on the two libraries: "
                << range(glut_to_glfw) << ".\n";
        }
        // Where the bare freeglut program's framebuffer differs from the
        // program's, say so: freeglut asks for a depth buffer, not its size.
        std::ostringstream differences;
        for (const ProgramEntry& program : programs) {
            if (!program.ready)
                continue;
            const std::string& glfw = bare_framebuffer[bare_glfw][program.name];
            const std::string& glut = bare_framebuffer[bare_glut][program.name];
            if (glfw != program.got_framebuffer || glut != program.got_framebuffer)
                differences << "\n- " << program.name << ": program " << program.got_framebuffer
                            << ", bare GLFW " << glfw << ", bare freeglut " << glut;
        }
        out << "\nFramebuffers the programs got (buffering and depth bits, read back with "
               "glGetBooleanv and glGetIntegerv at the first flush): "
            << (differences.str().empty() ? std::string("the same for all three.\n")
                                          : "the same for all three except:" +
                                                differences.str() + "\n");
        report.sections["startup"] = out.str();
    }

    {
        // Per program: where the program's time goes, next to the bare
        // programs' window opening.
        std::ostringstream out;
        out << "| Program | Window open: program | bare GLFW | program / bare | Program's GL "
               "set-up | Toolkit's stipple refresh (first draw) | Reshape and scene | Program's "
               "flush (and swap) | Bare GLFW: clear, flush (and swap) | Bare GLFW + triangle: "
               "clear and triangle, flush (and swap) |\n"
            << "|---|---|---|---|---|---|---|---|---|---|\n";
        for (const ProgramEntry& program : programs) {
            if (!program.ready)
                continue;
            const Breakdown* parts = breakdowns[program.name];
            const Breakdown& own = parts[toolkit_program];
            auto ms = [](const std::vector<double>& values) {
                return values.empty() ? std::string("–") : format("%.1f", median(values));
            };
            out << "| " << program.name << " | " << ms(own.open) << " | "
                << ms(parts[bare_glfw].open) << " | "
                << format("%.3f", median(own.open) / median(parts[bare_glfw].open)) << " | "
                << ms(own.setup) << " | "
                << ms(own.stipple) << " | " << ms(own.scene) << " | " << ms(own.flush) << " | "
                << ms(parts[bare_glfw].scene) << ", " << ms(parts[bare_glfw].flush) << " | "
                << ms(parts[bare_glfw_triangle].scene) << ", "
                << ms(parts[bare_glfw_triangle].flush) << " |\n";
        }
        report.sections["breakdown"] = out.str();
    }

    {
        // The two libraries' start-up, pooled over the single-buffered
        // programs' runs (one path through the calls), in the order the
        // intervals happen.
        std::ostringstream out;
        for (int variant : {bare_glfw, bare_glut}) {
            const PhaseTable& table = phases[variant];
            std::vector<std::pair<double, std::string>> order;
            for (const auto& entry : table.starts)
                order.emplace_back(median(entry.second), entry.first);
            std::sort(order.begin(), order.end());
            out << "\n**" << variant_names[variant] << "**\n\n";
            out << "| Interval | Median ms (IQR) | Runs |\n|---|---|---|\n";
            for (const auto& phase : order) {
                const std::vector<double>& durations = table.durations.at(phase.second);
                out << "| " << phase.second << " | " << median_iqr(durations, "%.2f") << " | "
                    << durations.size() << " |\n";
            }
        }
        report.sections["phases"] = out.str();
    }

    {
        // One level down: the Xlib and GLX steps, one by one.
        progress(format("Xlib and GLX steps, %d runs", glx_step_runs));
        std::map<std::string, std::vector<double>> steps;
        std::vector<std::string> order;
        std::string configs = "?";
        std::string queries = "?";
        for (int run = 0; run < glx_step_runs; ++run) {
            std::string output = command_output("DISPLAY=" + settings.display + " '" +
                                                BENCH_GLX_STEPS + "' 500 400 single 16");
            std::istringstream lines(output);
            std::string name;
            std::string value;
            while (lines >> name >> value) {
                if (name == "configs") {
                    configs = value;
                } else if (name == "queries") {
                    queries = value;
                } else {
                    if (!steps.count(name))
                        order.push_back(name);
                    steps[name].push_back(std::stod(value));
                }
            }
        }
        const std::map<std::string, std::string> labels = {
            {"open_display", "XOpenDisplay"},
            {"input_method", "XOpenIM, locale from the environment (GLFW opens one in glfwInit)"},
            {"glx_initialise", "GLX initialisation: the driver is loaded"},
            {"get_configs", "glXGetFBConfigs: " + configs + " configurations"},
            {"query_every_config",
             "every configuration's 17 compared attributes, " + queries +
                 " glXGetFBConfigAttrib calls (how GLFW chooses)"},
            {"choose_config", "one glXChooseFBConfig call instead"},
            {"window_mapped", "XCreateWindow and XMapWindow, until mapped"},
            {"create_context", "glXCreateNewContext"},
            {"make_current", "glXMakeContextCurrent"},
            {"first_frame", "glClear and glFlush"},
        };
        std::ostringstream out;
        out << "| Step | Median ms (IQR) |\n|---|---|\n";
        for (const std::string& name : order) {
            auto label = labels.find(name);
            out << "| " << (label == labels.end() ? name : label->second) << " | "
                << median_iqr(steps[name], "%.2f") << " |\n";
        }
        if (order.empty())
            out << "| bench_glx_steps produced nothing | |\n";
        report.sections["glx"] = out.str();
    }

    // 2. spincube's frame rate against the bare loop, alternating runs.
    const ProgramEntry* spincube = nullptr;
    for (const ProgramEntry& program : programs)
        if (program.name == "spincube")
            spincube = &program;
    {
        std::ostringstream out;
        if (!spincube || !spincube->ready) {
            std::string why = spincube ? spincube->not_ready : "not in programs.list";
            out << "Not measured: spincube " << why << ".\n";
            report.misses.push_back("spincube frame rate not measured: " + why);
        } else {
            progress(format("spincube frame rate, %d runs of %d ms each against the bare loop",
                            frame_rate_runs, frame_rate_measure_ms));
            std::vector<double> fps[2];
            std::vector<double> paired;
            std::vector<std::string> bench_env = {
                "BENCH_MODE=frame-rate", format("BENCH_WARMUP_FRAMES=%d", warmup_frames),
                format("BENCH_MEASURE_MS=%d", frame_rate_measure_ms)};
            for (int round = 0; round < frame_rate_runs; ++round) {
                for (int step = 0; step < 2; ++step) {
                    int which = (step + round) % 2;
                    std::vector<std::string> argv = which == 0
                                                        ? std::vector<std::string>{spincube->path}
                                                        : std::vector<std::string>{BENCH_BARE_SPIN};
                    ShimRun run = run_with_shim(settings, argv, bench_env, milliseconds(60000));
                    if (!run.ok)
                        throw std::runtime_error("frame-rate run: " + run.error);
                    fps[which].push_back(std::stod(run.info["frames"]) /
                                         (std::stod(run.info["elapsed_ns"]) / 1e9));
                }
                paired.push_back(fps[0].back() / fps[1].back());
            }
            // Each pair ran back to back, so its ratio is the least touched
            // by load that drifts over the run; the bound is held to the
            // median pair.
            double ratio = median(paired);
            double ratio_of_medians = median(fps[0]) / median(fps[1]);
            bool met = ratio >= frame_rate_ratio_bound;
            if (!met)
                report.misses.push_back(
                    format("spincube's frame rate is %.3f of the bare loop's", ratio));
            out << "| | Frames per second, median (IQR) | Runs | Lowest | Highest |\n"
                << "|---|---|---|---|---|\n";
            const char* names[2] = {"spincube (toolkit)", "bare GLFW loop"};
            for (int which = 0; which < 2; ++which)
                out << "| " << names[which] << " | " << median_iqr(fps[which], "%.0f") << " | "
                    << fps[which].size() << " | "
                    << format("%.0f", *std::min_element(fps[which].begin(), fps[which].end()))
                    << " | "
                    << format("%.0f", *std::max_element(fps[which].begin(), fps[which].end()))
                    << " |\n";
            out << "\nspincube / bare loop, median of the " << paired.size()
                << " back-to-back pairs: **" << format("%.3f", ratio) << "** (IQR "
                << format("%.3f", quantile(paired, 0.25)) << "–"
                << format("%.3f", quantile(paired, 0.75)) << "; at least "
                << format("%.2f", frame_rate_ratio_bound) << ": " << verdict(met)
                << "). Ratio of the two medians: " << format("%.3f", ratio_of_medians) << ".\n";
        }
        report.sections["framerate"] = out.str();
    }

    // 3 and 4 together on the same server: the static programs are started
    // and settled first; then spincube (on top of them, in view) and the
    // bare loop (beside it, a yardstick for memory noise) spin for a minute,
    // during the first ten seconds of which the static programs are
    // watched at rest.
    {
        progress(format("CPU at rest over %d s and spincube's memory over %d s", rest_seconds,
                        memory_checkpoints[std::size(memory_checkpoints) - 1]));
        std::unique_ptr<harness::Program> spinner;
        std::unique_ptr<harness::Program> bare_spinner;
        std::vector<std::vector<long>> rss(2);
        std::atomic<bool> sampling_failed(false);
        std::thread sampler;
        struct Joiner {
            std::thread& thread;
            ~Joiner()
            {
                if (thread.joinable())
                    thread.join();
            }
        } joiner{sampler};
        double spin_cpu_start = 0;
        Clock::time_point spin_start;
        bool spinning = false;
        struct Resting {
            const ProgramEntry* entry;
            std::unique_ptr<harness::Program> process;
            double cpu_start = 0;
            double cpu_end = 0;
            std::string error;
        };
        std::vector<Resting> resting;
        for (const ProgramEntry& program : programs) {
            if (!program.ready || &program == spincube)
                continue;
            Resting entry;
            entry.entry = &program;
            entry.process = std::make_unique<harness::Program>(server, program.path);
            resting.push_back(std::move(entry));
        }
        for (Resting& program : resting) {
            try {
                program.process->find_window(program.entry->title);
                program.process->settled_frame();
            } catch (const std::exception& error) {
                program.error = error.what();
            }
        }
        if (spincube && spincube->ready) {
            spinner = std::make_unique<harness::Program>(server, spincube->path);
            spinner->find_window(spincube->title);
            // Beside spincube, so that both stay in view.
            bare_spinner = std::make_unique<harness::Program>(
                server, BENCH_BARE_SPIN,
                std::vector<std::string>{"bench spin loop", "700", "0"});
            bare_spinner->find_window("bench spin loop");
            spin_start = Clock::now();
            spin_cpu_start = spinner->cpu_seconds();
            harness::Image first = spinner->grab();
            harness::Image bare_first = bare_spinner->grab();
            std::this_thread::sleep_for(milliseconds(200));
            spinning = spinner->grab() != first && bare_spinner->grab() != bare_first;
            int pids[2] = {spinner->pid(), bare_spinner->pid()};
            sampler = std::thread([&rss, pids, spin_start, &sampling_failed] {
                for (int checkpoint : memory_checkpoints) {
                    std::this_thread::sleep_until(spin_start + std::chrono::seconds(checkpoint));
                    for (int which = 0; which < 2; ++which) {
                        long kib = rss_kib(pids[which]);
                        if (kib < 0)
                            sampling_failed = true;
                        rss[size_t(which)].push_back(kib);
                    }
                }
            });
        }


        auto rest_start = Clock::now();
        for (Resting& program : resting)
            if (program.error.empty() && program.process->running())
                program.cpu_start = program.process->cpu_seconds();
        std::this_thread::sleep_until(rest_start + std::chrono::seconds(rest_seconds));
        double rest_elapsed = 0;
        for (Resting& program : resting) {
            if (!program.error.empty())
                continue;
            if (program.process->running())
                program.cpu_end = program.process->cpu_seconds();
            else
                program.error = "ended while at rest";
        }
        rest_elapsed = std::chrono::duration<double>(Clock::now() - rest_start).count();

        std::ostringstream cpu;
        cpu << "| Program | CPU over " << rest_seconds << " s, s | Share of one core (below "
            << format("%.0f", rest_cpu_bound) << "%) |\n|---|---|---|\n";
        double highest = 0;
        for (const ProgramEntry& program : programs) {
            if (&program == spincube)
                continue;
            auto found = std::find_if(resting.begin(), resting.end(),
                                      [&](const Resting& r) { return r.entry == &program; });
            if (found == resting.end()) {
                cpu << "| " << program.name << " | not measured: " << program.not_ready
                    << " | |\n";
                report.misses.push_back(program.name + " CPU at rest not measured: " +
                                        program.not_ready);
                continue;
            }
            if (!found->error.empty()) {
                cpu << "| " << program.name << " | failed: " << found->error << " | |\n";
                report.misses.push_back(program.name + " CPU at rest: " + found->error);
                continue;
            }
            double used = found->cpu_end - found->cpu_start;
            double share = 100.0 * used / rest_elapsed;
            highest = std::max(highest, share);
            bool met = share < rest_cpu_bound;
            if (!met)
                report.misses.push_back(format("%s uses %.2f%% of a core at rest",
                                               program.name.c_str(), share));
            cpu << "| " << program.name << " | " << format("%.2f", used) << " | "
                << format("%.2f%%", share) << (met ? "" : " **over**") << " |\n";
        }
        cpu << format("\nWatched for %.2f s; highest share %.2f%% (", rest_elapsed, highest)
            << verdict(highest < rest_cpu_bound) << "). /proc counts in clock ticks of "
            << format("%.0f", 1000.0 / double(sysconf(_SC_CLK_TCK)))
            << " ms, so 0.00 means less than one tick in the whole period.\n";
        report.sections["cpu"] = cpu.str();
        resting.clear();

        std::ostringstream memory;
        if (!spinner) {
            memory << "Not measured: spincube "
                   << (spincube ? spincube->not_ready : "is not in programs.list") << ".\n";
            report.misses.push_back("spincube memory not measured");
        } else {
            if (sampler.joinable())
                sampler.join();
            double spin_seconds = std::chrono::duration<double>(Clock::now() - spin_start).count();
            double spin_cpu = spinner->cpu_seconds() - spin_cpu_start;
            bool alive = spinner->running();
            memory << "| Process |";
            for (int checkpoint : memory_checkpoints)
                memory << " VmRSS at " << checkpoint << " s, KiB |";
            memory << " Change 10 s → 60 s, KiB |\n|---|";
            for (size_t i = 0; i <= std::size(memory_checkpoints); ++i)
                memory << "---|";
            memory << "\n";
            const char* names[2] = {"spincube", "bare GLFW loop (yardstick)"};
            long growth[2] = {0, 0};
            for (int which = 0; which < 2; ++which) {
                memory << "| " << names[which] << " |";
                for (long kib : rss[size_t(which)])
                    memory << " " << kib << " |";
                growth[which] = rss[size_t(which)].back() - rss[size_t(which)].front();
                memory << " " << format("%+ld", growth[which]) << " |\n";
            }
            bool met = alive && spinning && !sampling_failed && growth[0] <= rss_growth_bound_kib;
            if (!met)
                report.misses.push_back(
                    format("spincube's resident memory changed by %+ld KiB between 10 s and "
                           "60 s%s%s",
                           growth[0], alive ? "" : " (it ended)",
                           spinning ? "" : " (its picture did not change: not spinning?)"));
            memory << "\nspincube grew by " << format("%+ld", growth[0])
                   << " KiB between 10 s and 60 s (at most " << rss_growth_bound_kib
                   << " KiB: " << verdict(met) << "); it used "
                   << format("%.0f%%", 100.0 * spin_cpu / spin_seconds)
                   << " of a core meanwhile and its picture "
                   << (spinning ? "kept changing" : "**did not change**")
                   << " (both spinners' pictures were grabbed 200 ms apart at the start).\n";
        }
        report.sections["memory"] = memory.str();
    }

    {
        std::ostringstream summary;
        if (report.misses.empty()) {
            summary << "Every bound was met in this run.\n";
        } else {
            summary << "Bounds not met, or figures missing, in this run:\n\n";
            for (const std::string& miss : report.misses)
                summary << "- " << miss << "\n";
        }
        summary << format("\nThe run took %.0f s.\n",
                          std::chrono::duration<double>(Clock::now() - started).count());
        report.sections["summary"] = summary.str();
    }

    write_document(options.template_path, options.output_path, report);
    std::printf("%s", report.sections["startup"].c_str());
    std::printf("\n%s", report.sections["framerate"].c_str());
    std::printf("\n%s", report.sections["cpu"].c_str());
    std::printf("\n%s", report.sections["memory"].c_str());
    std::printf("\n%s", report.sections["summary"].c_str());
    std::printf("\nWrote %s\n", options.output_path.c_str());

    std::string cleanup = "rm -rf '" + settings.work_dir + "'";
    if (std::system(cleanup.c_str()) != 0)
        progress("could not remove " + settings.work_dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return 1;
    }
}
