// The measurements bench_driver makes, one file each; each gives its
// sections of the document (bench/performance.md.in names them).
#pragma once

#include "measured_programs.h"
#include "report.h"
#include "shim_run.h"
#include "web_pages.h"

#include <harness.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// The locale every program is measured in (LC_ALL).
inline const char* const measured_locale = "C.UTF-8";

// describe_machine.cpp: the machine, the packages and the GL the figures
// were made with.
Section describe_machine(const std::vector<MeasuredProgram>& programs);
// The system's release, as "Debian 13": the document keeps one set of
// figures for each release measured.
std::string release_name();
// The machine's load average over the last minute.
double load_average();

// measure_startup.cpp: 1. start-up to the first frame, runs rounds of every
// ready program against bare GLFW programs opening the same window; the
// figures, where the time goes, and bare GLFW's own start-up interval by
// interval.
struct StartupSections {
    Section figures;
    Section breakdown;
    Section phases;
};
StartupSections measure_startup(const Shim& shim, const std::vector<MeasuredProgram>& programs,
                                int runs);

// measure_glx_steps.cpp: one level down, the Xlib and GLX steps of opening
// a window timed one by one.
Section measure_glx_steps(harness::DisplayServer& server);

// measure_frame_rate.cpp: 2. spincube's frame rate against the bare loop.
Section measure_frame_rate(const Shim& shim, const MeasuredProgram* spincube);

// measure_rest_cpu.cpp: 3. CPU at rest. The programs other than spincube
// are started and awaited until settled on construction; watch() then
// measures what they use while they sit still.
class RestingPrograms {
public:
    RestingPrograms(harness::DisplayServer& server, const std::vector<MeasuredProgram>& programs,
                    const MeasuredProgram* spincube);
    ~RestingPrograms();
    Section watch();

private:
    struct Resting;
    const std::vector<MeasuredProgram>& programs_;
    const MeasuredProgram* spincube_;
    std::vector<Resting> resting_;
};

// measure_spin_memory.cpp: 4. spincube's memory while it spins. On
// construction spincube and the bare loop are started beside each other and
// their resident memory is sampled in the background from then on;
// finish() waits for the last sample.
class SpinningPrograms {
public:
    SpinningPrograms(harness::DisplayServer& server, const MeasuredProgram* spincube);
    ~SpinningPrograms();
    Section finish();

private:
    void sample(int spincube_pid, int bare_pid);

    std::string not_measured_;
    std::unique_ptr<harness::Program> spincube_;
    std::unique_ptr<harness::Program> bare_loop_;
    harness::Clock::time_point start_;
    double cpu_start_ = 0;
    bool spinning_ = false;
    std::vector<long> rss_kib_[2];  // spincube's, the bare loop's
    std::atomic<bool> sampling_failed_{false};
    std::thread sampler_;
};

// The web build's pages, in a headless Chromium (web_pages.h).
//
// describe_machine.cpp: the browser, its WebGL and the compiler.
Section describe_web(WebPages& pages);
// measure_web_startup.cpp: 5. each program's page from navigation to its
// first frame against the bare page, in runs rounds; and the steps on the
// way, page against bare page (medians).
struct WebStartupSections {
    Section figures;
    Section steps;
};
WebStartupSections measure_web_startup(WebPages& pages, const std::vector<WebProgram>& programs,
                                       int runs);
// measure_web_frame_rate.cpp: 6. spincube's frames against the browser's
// animation frames on its page.
Section measure_web_frame_rate(WebPages& pages, const WebProgram* spincube);
// measure_web_rest.cpp: 7. the still programs' pages' script time at rest.
Section measure_web_rest(WebPages& pages, const std::vector<WebProgram>& programs);
// measure_web_size.cpp: 8. each program's download, compressed.
Section measure_web_size(const std::vector<WebProgram>& programs, const std::string& site_dir);

}  // namespace bench
