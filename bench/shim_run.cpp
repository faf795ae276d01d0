/*
 * Runs a program with the shim preloaded, waits for it to end and turns the shim's report file
 * into a ShimRun. first_frame() and frame_rate() differ only in the environment they pass to
 * run(), which removes the old report, notes the start time, spawns, waits and parses. The free
 * functions at the end derive times and rates from the stamps and keyed lines of a run. All runs
 * of one Shim share a single report path, so they must follow one another.
 */
#include "shim_run.h"

#include "report.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

// The start time is subtracted from the shim's stamps, so both have to come from this same clock.
long long now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Waits for pid to end, at most the hang deadline; its wait status, or -1
// if it hung and was ended. The program holds the write end of end_fd's
// pipe until it ends, so reading there sees the end of the file then.
int wait_for_end(int pid, int end_fd)
{
    // Set before the read, so that reading and polling share one deadline instead of each getting
    // its own.
    auto give_up = harness::Clock::now() + harness::hang_deadline;
    harness::read_line(end_fd, harness::hang_deadline);
    int status = 0;
    // The pipe can close slightly before the process can be reaped, hence the polling. The status
    // is checked before the deadline, so a program that has just ended is not reported as hung.
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (harness::Clock::now() >= give_up) {
            harness::end_process(pid, harness::milliseconds(1000));
            return -1;
        }
        harness::pause_briefly();
    }
    return status;
}

std::string ended_without_report(int status)
{
    // Tested first, because -1 is wait_for_end()'s own mark for a hang and not a status the wait
    // macros can decode.
    if (status == -1)
        return format("was still running after %lld s",
                      static_cast<long long>(harness::hang_deadline.count() / 1000));
    return WIFEXITED(status) ? format("ended with status %d without a frame", WEXITSTATUS(status))
                             : format("ended by signal %d", WTERMSIG(status));
}

// "stamp NAME NS", "hint 0xHINT VALUE", or "KEY THE REST".
void read_report(const std::string& text, long long started_ns, ShimRun& run)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "stamp") {
            std::string name;
            long long ns = 0;
            words >> name >> ns;
            // With a start at 5000000 ns, a stamp of 7500000 is stored as 2500000.
            run.stamps.emplace_back(name, ns - started_ns);
        } else if (key == "hint") {
            std::string hint;
            int value = 0;
            words >> hint >> value;
            run.hints[std::stoi(hint, nullptr, 16)] = value;
        } else {
            std::string rest;
            std::getline(words, rest);
            // Extraction stops at the space after the key, so the rest begins with it and loses
            // one character. A repeated key keeps its last value.
            run.info[key] = rest.empty() ? rest : rest.substr(1);
        }
    }
}

}  // namespace

Shim::Shim(harness::Environment display, std::string shim_path, std::string work_dir)
    : display_(std::move(display)),
      shim_path_(std::move(shim_path)),
      output_(std::move(work_dir) + "/shim.out")
{
}

ShimRun Shim::first_frame(const std::vector<std::string>& words) const
{
    return run(words, {{"BENCH_MODE", "first-frame"}});
}

ShimRun Shim::frame_rate(const std::vector<std::string>& words, int warmup_frames,
                         int measure_ms) const
{
    return run(words, {{"BENCH_MODE", "frame-rate"},
                       {"BENCH_WARMUP_FRAMES", std::to_string(warmup_frames)},
                       {"BENCH_MEASURE_MS", std::to_string(measure_ms)}});
}

ShimRun Shim::run(const std::vector<std::string>& words, const harness::Environment& mode) const
{
    // The file's existence is what later tells success from failure, so a report left by an
    // earlier run must not survive.
    std::filesystem::remove(output_);
    // Everything is prepared before the clock starts. Shim settings and
    // Mesa's error reporting left in this process's environment are
    // cleared: the program runs as a user would start it.
    harness::Environment environment = display_;
    environment.insert(environment.end(), {{"LD_PRELOAD", shim_path_},
                                           {"BENCH_OUTPUT", output_},
                                           {"BENCH_WARMUP_FRAMES", ""},
                                           {"BENCH_MEASURE_MS", ""},
                                           {"MESA_DEBUG", ""}});
    // frame_rate() sets two of the variables blanked above, so its values go in after the blanks.
    environment.insert(environment.end(), mode.begin(), mode.end());
    int end_pipe[2];
    if (pipe(end_pipe) != 0)
        throw std::runtime_error("pipe failed");

    long long started_ns = now_ns();
    int pid = harness::spawn_quietly(words, end_pipe[1], environment);
    // The parent's copy of the write end must be closed before waiting, or the pipe would never
    // reach its end when the program exits.
    close(end_pipe[1]);
    int status = pid > 0 ? wait_for_end(pid, end_pipe[0]) : -1;
    close(end_pipe[0]);

    ShimRun run;
    // A failed start also leaves status at -1, so it is handled before the status could be worded
    // as a hang.
    if (pid <= 0) {
        run.error = "could not start " + words[0];
    } else if (!std::filesystem::exists(output_)) {
        run.error = ended_without_report(status);
    } else {
        read_report(harness::read_file(output_), started_ns, run);
        // The report's presence decides, not the exit status, which is used only to explain a
        // missing report.
        run.ok = true;
    }
    return run;
}

long long stamp_of(const ShimRun& run, const std::string& name)
{
    for (const auto& [stamp, ns] : run.stamps)
        if (stamp == name)
            return ns;
    return -1;
}

double startup_ms(const ShimRun& run)
{
    // A swap stamp takes precedence over the flush. 48200000 ns gives 48.2 ms; with neither stamp
    // the result is slightly below zero.
    long long swap = stamp_of(run, "glfwSwapBuffers>");
    return double(swap >= 0 ? swap : stamp_of(run, "glFlush>")) / 1e6;
}

double frames_per_second(const ShimRun& run)
{
    // 600 frames in 5000000000 ns give 120. A run lacking either key throws from at().
    return std::stod(run.info.at("frames")) / (std::stod(run.info.at("elapsed_ns")) / 1e9);
}

bool flushed_by(const ShimRun& run, const std::string& executable)
{
    auto caller = run.info.find("caller");
    std::error_code error;
    // Compares the files themselves, not the spelling of their paths; with the error argument a
    // path that cannot be resolved gives false instead of throwing.
    return caller != run.info.end() &&
           std::filesystem::equivalent(caller->second, executable, error);
}

}  // namespace bench
