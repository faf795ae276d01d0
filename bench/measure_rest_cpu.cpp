// 3. CPU at rest: the programs without an idle callback, started together
// and awaited until settled, then watched for a while; what each process
// used meanwhile, all its threads included.
#include "measurements.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace bench {
namespace {

const double rest_cpu_bound = 1.0;  // percent of one core, below
const int rest_seconds = 10;

}  // namespace

// One started program and its two CPU readings. A non-empty error takes it out of the sampling and
// becomes its table row and its miss.
struct RestingPrograms::Resting {
    const MeasuredProgram* program = nullptr;
    std::unique_ptr<harness::Program> process;
    double cpu_start = 0;
    double cpu_end = 0;
    std::string error;
};

RestingPrograms::RestingPrograms(harness::DisplayServer& server,
                                 const std::vector<MeasuredProgram>& programs,
                                 const MeasuredProgram* spincube)
    : programs_(programs), spincube_(spincube)
{
    // All started first, then awaited, so that they settle side by side.
    for (const MeasuredProgram& program : programs_) {
        // spincube is recognised by address, so the pointer must refer to an element of programs_
        // itself; an equal copy elsewhere would be measured with the rest. A null pointer leaves
        // nothing out.
        if (!program.ready() || &program == spincube_)
            continue;
        Resting resting;
        resting.program = &program;
        resting.process = std::make_unique<harness::Program>(server, program.path);
        resting_.push_back(std::move(resting));
    }
    for (Resting& resting : resting_) {
        // A program whose window or settled frame fails keeps the exception's text as its error,
        // so the others are still measured.
        try {
            resting.process->find_window(resting.program->listed.title);
            resting.process->settled_frame();
        } catch (const std::exception& error) {
            resting.error = error.what();
        }
    }
}

// Defined here because destroying resting_ needs the complete Resting, which only this file has.
RestingPrograms::~RestingPrograms() = default;

Section RestingPrograms::watch()
{
    progress(format("CPU at rest over %d s", rest_seconds));
    // Taken before the first reading, and the sleep below runs to a fixed moment, so time spent
    // reading the counters does not lengthen the watch.
    auto start = harness::Clock::now();
    for (Resting& resting : resting_)
        if (resting.error.empty() && resting.process->running())
            resting.cpu_start = resting.process->cpu_seconds();
    std::this_thread::sleep_until(start + std::chrono::seconds(rest_seconds));
    for (Resting& resting : resting_) {
        if (!resting.error.empty())
            continue;
        // This also catches a program that had already ended at the first reading: its cpu_start
        // stayed 0, but it gets an error here instead of a share.
        if (resting.process->running())
            resting.cpu_end = resting.process->cpu_seconds();
        else
            resting.error = "ended while at rest";
    }
    // The real length, taken after the last reading, is the divisor below; it is a little over
    // rest_seconds.
    double elapsed = std::chrono::duration<double>(harness::Clock::now() - start).count();

    Section section;
    std::ostringstream out;
    out << "| Program | CPU over " << rest_seconds << " s, s | Share of one core (below "
        << format("%.0f", rest_cpu_bound) << "%) |\n|---|---|---|\n";
    double highest_share = 0;
    for (const MeasuredProgram& program : programs_) {
        if (&program == spincube_)
            continue;
        const std::string& name = program.listed.name;
        auto found = std::find_if(resting_.begin(), resting_.end(), [&](const Resting& resting) {
            return resting.program == &program;
        });
        // The constructor skips just spincube and programs that are not ready, so a program
        // without an entry has its reason in not_ready.
        std::string failure =
            found == resting_.end() ? "not measured: " + program.not_ready : found->error;
        if (!failure.empty()) {
            out << "| " << name << " | " << failure << " | |\n";
            section.misses.push_back(name + " CPU at rest: " + failure);
            continue;
        }
        double used = found->cpu_end - found->cpu_start;
        // For example, 0.05 s used over 10 s is 0.5% and meets the bound; 0.1 s is 1%, which is
        // not below it and counts as a miss.
        double share = 100.0 * used / elapsed;
        highest_share = std::max(highest_share, share);
        bool met = share < rest_cpu_bound;
        if (!met)
            section.misses.push_back(
                format("%s uses %.2f%% of a core at rest", name.c_str(), share));
        out << "| " << name << " | " << format("%.2f | %.2f%%", used, share)
            << (met ? "" : " **over**") << " |\n";
    }
    // With 100 ticks a second, a common value, the tick printed is 10 ms.
    out << format("\nWatched for %.2f s; highest share %.2f%% (", elapsed, highest_share)
        << verdict(highest_share < rest_cpu_bound) << "). /proc counts in clock ticks of "
        << format("%.0f", 1000.0 / double(sysconf(_SC_CLK_TCK)))
        << " ms, so 0.00 means less than one tick in the whole period.\n";
    section.text = out.str();
    return section;
}

}  // namespace bench
