// 2. spincube's frame rate against bench_bare_spin, its own scene on a bare
// GLFW loop, in back-to-back pairs whose order turns each pair.
#include "measurements.h"

#include "statistics.h"

#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

const double frame_rate_ratio_bound = 0.98;  // spincube / bare loop, at least
const int warmup_frames = 100;
const int measure_ms = 1500;
const int pairs = 12;

enum Spinner { toolkit_spincube, bare_loop, spinner_count };
const char* const spinner_names[spinner_count] = {"spincube (toolkit)", "bare GLFW loop"};

struct FrameRates {
    std::vector<double> fps[spinner_count];
    std::vector<double> paired;  // spincube / bare loop, pair by pair
};

FrameRates run_pairs(const Shim& shim, const MeasuredProgram& spincube)
{
    FrameRates rates;
    for (int pair = 0; pair < pairs; ++pair) {
        for (int step = 0; step < spinner_count; ++step) {
            int which = (step + pair) % spinner_count;
            ShimRun run =
                shim.frame_rate({which == toolkit_spincube ? spincube.path : BENCH_BARE_SPIN},
                                warmup_frames, measure_ms);
            if (!run.ok)
                throw std::runtime_error("frame-rate run: " + run.error);
            rates.fps[which].push_back(frames_per_second(run));
        }
        rates.paired.push_back(rates.fps[toolkit_spincube].back() / rates.fps[bare_loop].back());
    }
    return rates;
}

}  // namespace

Section measure_frame_rate(const Shim& shim, const MeasuredProgram* spincube)
{
    if (!spincube || !spincube->ready()) {
        std::string why = spincube ? spincube->not_ready : "is not in programs.list";
        return {"Not measured: spincube " + why + ".\n",
                {"spincube frame rate not measured: " + why}};
    }
    progress(format("spincube frame rate, %d runs of %d ms each against the bare loop", pairs,
                    measure_ms));
    FrameRates rates = run_pairs(shim, *spincube);
    // Each pair ran back to back, so its ratio is the least touched by load
    // that drifts over the run; the bound is held to the median pair.
    double ratio = median(rates.paired);
    bool met = ratio >= frame_rate_ratio_bound;
    Section section;
    if (!met)
        section.misses.push_back(format("spincube's frame rate is %.3f of the bare loop's", ratio));
    std::ostringstream out;
    out << "| | Frames per second, median (IQR) | Runs | Lowest | Highest |\n"
        << "|---|---|---|---|---|\n";
    for (int which = 0; which < spinner_count; ++which) {
        const std::vector<double>& fps = rates.fps[which];
        out << "| " << spinner_names[which] << " | " << median_iqr(fps, "%.0f") << " | "
            << fps.size() << " | " << format("%.0f | %.0f", lowest(fps), highest(fps)) << " |\n";
    }
    out << "\nspincube / bare loop, median of the " << rates.paired.size()
        << " back-to-back pairs: **" << format("%.3f", ratio) << "** (IQR "
        << format("%.3f–%.3f", quantile(rates.paired, 0.25), quantile(rates.paired, 0.75))
        << "; at least " << format("%.2f", frame_rate_ratio_bound) << ": " << verdict(met)
        << "). Ratio of the two medians: "
        << format("%.3f", median(rates.fps[toolkit_spincube]) / median(rates.fps[bare_loop]))
        << ".\n";
    section.text = out.str();
    return section;
}

}  // namespace bench
