// Runs every benchmark on one private X server and writes the figures into
// the performance document: start-up to the first frame against bare GLFW
// programs, spincube's frame rate against a bare GLFW loop, CPU at rest of
// the static programs, and spincube's resident memory while it spins; then
// the same of the web build's pages in a private headless Chromium, and
// their downloads. bench/run builds and starts this; see
// docs/performance.md.
//
//   bench_driver --output FILE [--previous FILE] [--runs N] [--web-runs N] [--web]
//                [--template FILE]
//
// --web measures the web build's pages only, and keeps this release's
// other figures as the previous document has them.
//
// The document holds figures for each release measured (as "Debian 12"):
// this run's release's are written anew, the others' are kept as the
// previous document (--previous) has them.
#include "measured_programs.h"
#include "measurements.h"
#include "report.h"
#include "shim_run.h"

#include <harness.h>
#include <programs.h>
#include <x11_display.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

using namespace bench;

const char* const usage =
    "usage: bench_driver --output FILE [--previous FILE] [--runs N] [--web-runs N] [--web] "
    "[--template FILE]";

// The sections of the native programs, which --web keeps as they were.
const char* const native_sections[] = {"machine",   "startup", "breakdown", "phases", "glx",
                                       "framerate", "cpu",     "memory",    "summary"};

struct Options {
    int runs = 20;      // start-up runs per program
    int web_runs = 10;  // start-up runs per page
    bool web_only = false;
    std::string template_path = BENCH_TEMPLATE;
    std::string output_path;
    std::string previous_path;
};

Options parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (word == "--web-runs" && i + 1 < argc)
            options.web_runs = std::max(1, std::atoi(argv[++i]));
        else if (word == "--web")
            options.web_only = true;
        else if (word == "--template" && i + 1 < argc)
            options.template_path = argv[++i];
        else if (word == "--output" && i + 1 < argc)
            options.output_path = argv[++i];
        else if (word == "--previous" && i + 1 < argc)
            options.previous_path = argv[++i];
        else
            throw std::runtime_error(usage);
    }
    if (options.output_path.empty())
        throw std::runtime_error(usage);
    return options;
}

// A private directory for the shim's reports, removed with everything in
// it however the run ends.
class WorkDirectory {
public:
    WorkDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~WorkDirectory()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (error)
            progress("could not remove " + path_ + ": " + error.message());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

// Sections 1 to 4, on one private X server.
void measure_native(Report& report, const Options& options,
                    const std::vector<harness::ListedProgram>& listed)
{
    auto started = harness::Clock::now();
    double load_at_start = load_average();
    WorkDirectory work;
    // The benchmarks measure on X11, on an Xvfb with no window manager.
    harness::DisplayServer server(harness::start_bare_x11_display());
    Shim shim(server.environment(), BENCH_SHIM, work.path());

    std::vector<MeasuredProgram> programs = survey_programs(shim, listed, BUILD_DIR);
    const MeasuredProgram* spincube = find_program(programs, "spincube");
    report.add("machine", describe_machine(programs));

    StartupSections startup = measure_startup(shim, programs, options.runs);
    report.add("startup", std::move(startup.figures));
    report.add("breakdown", std::move(startup.breakdown));
    report.add("phases", std::move(startup.phases));
    report.add("glx", measure_glx_steps(server));
    report.add("framerate", measure_frame_rate(shim, spincube));

    // 3 and 4 share the server's time: the static programs settle first;
    // then spincube and the bare loop spin (in view, over them) for a
    // minute, during the first seconds of which the static ones are
    // watched at rest.
    {
        auto resting = std::make_unique<RestingPrograms>(server, programs, spincube);
        SpinningPrograms spinning(server, spincube);
        report.add("cpu", resting->watch());
        resting.reset();
        report.add("memory", spinning.finish());
    }
    double run_seconds = std::chrono::duration<double>(harness::Clock::now() - started).count();
    report.add("summary",
               summary_section(report.misses(), run_seconds, load_at_start, load_average()));
}

// Sections 5 to 8, in one private headless Chromium; their own summary.
void measure_web(Report& report, const Options& options,
                 const std::vector<harness::ListedProgram>& listed)
{
    auto started = harness::Clock::now();
    double load_at_start = load_average();
    size_t earlier_misses = report.misses().size();
    WebPages pages(WEB_SITE_DIR, BENCH_WEB_DIR);
    std::vector<WebProgram> programs = survey_web_programs(pages, listed);
    const WebProgram* spincube = nullptr;
    for (const WebProgram& program : programs)
        if (program.listed.name == "spincube")
            spincube = &program;
    report.add("webmachine", describe_web(pages));
    WebStartupSections startup = measure_web_startup(pages, programs, options.web_runs);
    report.add("webstartup", std::move(startup.figures));
    report.add("websteps", std::move(startup.steps));
    report.add("webframerate", measure_web_frame_rate(pages, spincube));
    report.add("webrest", measure_web_rest(pages, programs));
    report.add("websize", measure_web_size(programs, WEB_SITE_DIR));
    double run_seconds = std::chrono::duration<double>(harness::Clock::now() - started).count();
    std::vector<std::string> misses(report.misses().begin() + long(earlier_misses),
                                    report.misses().end());
    report.add("websummary", summary_section(misses, run_seconds, load_at_start, load_average()));
}

int run(int argc, char** argv)
{
    Options options = parse_options(argc, argv);
    std::string template_text = harness::read_file(options.template_path);
    if (template_text.empty())
        throw std::runtime_error("cannot read " + options.template_path);
    std::string previous_document;
    if (!options.previous_path.empty()) {
        previous_document = harness::read_file(options.previous_path);
        if (previous_document.empty())
            throw std::runtime_error("cannot read " + options.previous_path);
    }
    Report report(release_name(), previous_document);
    // One locale for every program, whatever bench/run was started in: a
    // UTF-8 one, as a user's session has. GLFW's input method reads the
    // locale's Compose table, whose size differs from locale to locale.
    setenv("LC_ALL", measured_locale, 1);
    std::vector<harness::ListedProgram> listed =
        harness::read_program_list(SOURCE_DIR "/programs.list");
    if (options.web_only) {
        for (const char* key : native_sections)
            report.keep(key);
    } else {
        measure_native(report, options, listed);
    }
    measure_web(report, options, listed);

    write_file(options.output_path, report.fill(template_text));
    std::vector<std::string> shown = {"webstartup", "webframerate", "webrest", "websize",
                                      "websummary"};
    if (!options.web_only)
        shown.insert(shown.begin(), {"startup", "framerate", "cpu", "memory", "summary"});
    for (const std::string& key : shown)
        std::printf("%s\n", report.text(key).c_str());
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
