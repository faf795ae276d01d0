// 4. spincube's resident memory while it spins, sampled at checkpoints,
// next to the bare loop's as a yardstick for what a steady spinning process
// shows.
#include "measurements.h"

#include <iterator>
#include <sstream>

namespace bench {
namespace {

const long rss_growth_bound_kib = 1024;                  // first checkpoint to last, at most
// Keep these ascending: sample() sleeps to them in turn, and the first and last entries are the
// ends of the growth interval.
constexpr int checkpoints[] = {10, 20, 30, 40, 50, 60};  // s after both spin
constexpr int first_checkpoint = checkpoints[0];
constexpr int last_checkpoint = checkpoints[std::size(checkpoints) - 1];
const char* const spinner_names[2] = {"spincube", "bare GLFW loop (yardstick)"};

// VmRSS from /proc/PID/status, or -1 if the process is gone.
long rss_kib(int pid)
{
    // An exited process that its parent has not yet waited for still has a status file but no
    // VmRSS line, so the loop runs out and -1 is returned. From "VmRSS:   51200 kB", substr(6)
    // drops the label, and stol skips the blanks and stops before the unit, giving 51200.
    std::istringstream status(harness::read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Whether the window shows a new picture after the one it shows now.
bool keeps_changing(harness::Program& program)
{
    // An exception from the grab or from the wait for a different picture counts as not changing,
    // so a still spinner is reported in the section instead of stopping the benchmark.
    try {
        program.next_frame(program.grab());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Starts both spinners and leaves the sampling to a background thread, so the caller can do other
// work until finish(). Clock and processor time are read together once both windows are found, so
// that finish() divides figures of one interval. If spincube is not ready, spincube_ stays null,
// which finish() takes as the sign to report why.
SpinningPrograms::SpinningPrograms(harness::DisplayServer& server, const MeasuredProgram* spincube)
{
    if (!spincube || !spincube->ready()) {
        not_measured_ = spincube ? spincube->not_ready : "is not in programs.list";
        return;
    }
    progress(format("spincube's memory over %d s", last_checkpoint));
    spincube_ = std::make_unique<harness::Program>(server, spincube->path);
    spincube_->find_window(spincube->listed.title);
    // bare_spin.cpp titles its window so and places it beside spincube's.
    bare_loop_ = std::make_unique<harness::Program>(server, BENCH_BARE_SPIN);
    bare_loop_->find_window(spincube->listed.title + " (bare loop)");
    start_ = harness::Clock::now();
    cpu_start_ = spincube_->cpu_seconds();
    spinning_ = keeps_changing(*spincube_) && keeps_changing(*bare_loop_);
    // Started last: from here the thread writes rss_kib_ and sampling_failed_, which finish()
    // reads only after joining it.
    sampler_ = std::thread(&SpinningPrograms::sample, this, spincube_->pid(), bare_loop_->pid());
}

// Destroying a joinable std::thread would terminate the process, so an unfinished measurement is
// waited for here, possibly until the last checkpoint.
SpinningPrograms::~SpinningPrograms()
{
    if (sampler_.joinable())
        sampler_.join();
}

void SpinningPrograms::sample(int spincube_pid, int bare_pid)
{
    for (int checkpoint : checkpoints) {
        // Sleeping to times counted from start_ keeps delays from adding up from one checkpoint to
        // the next.
        std::this_thread::sleep_until(start_ + std::chrono::seconds(checkpoint));
        for (int which : {0, 1}) {
            long kib = rss_kib(which == 0 ? spincube_pid : bare_pid);
            sampling_failed_ = sampling_failed_ || kib < 0;
            rss_kib_[which].push_back(kib);
        }
    }
}

Section SpinningPrograms::finish()
{
    if (!spincube_)
        return {"Not measured: spincube " + not_measured_ + ".\n",
                {"spincube memory not measured: " + not_measured_}};
    // After this the thread is no longer joinable, so a second finish() of a started measurement
    // would throw here.
    sampler_.join();
    double seconds = std::chrono::duration<double>(harness::Clock::now() - start_).count();
    double cpu = spincube_->cpu_seconds() - cpu_start_;
    bool alive = spincube_->running();

    std::ostringstream out;
    out << "| Process |";
    for (int checkpoint : checkpoints)
        out << " VmRSS at " << checkpoint << " s, KiB |";
    out << format(" Change %d s → %d s, KiB |\n|---|", first_checkpoint, last_checkpoint);
    for (size_t column = 0; column <= std::size(checkpoints); ++column)
        out << "---|";
    out << "\n";
    long growth[2] = {0, 0};
    for (int which : {0, 1}) {
        out << "| " << spinner_names[which] << " |";
        for (long kib : rss_kib_[which])
            out << " " << kib << " |";
        growth[which] = rss_kib_[which].back() - rss_kib_[which].front();
        out << format(" %+ld |\n", growth[which]);
    }
    // A lost sample needs its own flag, because a last reading of -1 would pass as shrinkage:
    // 51200 to -1 is -51201. With real readings, 51200 to 51900 KiB is +700 and passes. The bare
    // loop's growth is printed but not held to the bound.
    bool met = alive && spinning_ && !sampling_failed_ && growth[0] <= rss_growth_bound_kib;
    Section section;
    if (!met)
        section.misses.push_back(
            format("spincube's resident memory changed by %+ld KiB between %d s and %d s%s%s",
                   growth[0], first_checkpoint, last_checkpoint, alive ? "" : " (it ended)",
                   spinning_ ? "" : " (its picture did not change: not spinning?)"));
    out << format(
               "\nspincube's resident memory changed by %+ld KiB between %d s and %d s (a "
               "growth of at most %ld KiB: ",
               growth[0], first_checkpoint, last_checkpoint, rss_growth_bound_kib)
        << verdict(met)
        << format("); it used %.0f%% of a core meanwhile and its picture ", 100.0 * cpu / seconds)
        << (spinning_ ? "kept changing" : "**did not change**")
        << " (each spinner's window was watched for a new picture at the start).\n";
    section.text = out.str();
    return section;
}

}  // namespace bench
