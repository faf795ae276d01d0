// 6. spincube's frame rate on the web: the frames its page draws (the
// probe's count of flushes) against the animation frames the browser gives
// the same page over the same stretch (a requestAnimationFrame loop of the
// driver's), page by page; and, for scale, the animation frames of the
// bare page, which draws nothing after its first frame.
#include "measurements.h"

#include "statistics.h"

#include <sstream>

namespace bench {
namespace {

const double web_frame_rate_ratio_bound = 0.98;  // spincube's frames / animation frames, at least
const int warmup_frames = 60;
const int measure_ms = 4000;
const int runs = 5;

// Lets warmup_frames animation frames pass, then counts them and the
// page's flushes from one animation frame to the first one measure_ms
// later.
std::string counting_script()
{
    return format(R"(
new Promise(done => {
  let warm = %d, start = 0, frames = 0, flushes = 0;
  const tick = now => {
    if (warm > 0) {
      warm -= 1;
    } else if (!start) {
      start = now;
      flushes = window.benchCounts.flushes;
    } else {
      frames += 1;
      if (now - start >= %d) {
        done({frames, flushes: window.benchCounts.flushes - flushes, seconds: (now - start) / 1000});
        return;
      }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
})
)",
                  warmup_frames, measure_ms);
}

struct Counted {
    double frames_per_second = 0;
    double animation_frames_per_second = 0;
};

Counted count(WebPages& pages, const std::string& path, bool bare)
{
    WebPages::Page page = bare ? pages.open_bare(path) : pages.open_site(path);
    pages.first_frame(page);
    nlohmann::json counted = pages.evaluate(page, counting_script());
    pages.close(page);
    double seconds = counted.value("seconds", 0.0);
    if (seconds <= 0)
        throw std::runtime_error("the frame count on " + path + " came back empty");
    return {counted.value("flushes", 0) / seconds, counted.value("frames", 0) / seconds};
}

}  // namespace

Section measure_web_frame_rate(WebPages& pages, const WebProgram* spincube)
{
    if (!spincube || !spincube->ready()) {
        std::string why = spincube ? spincube->not_ready : "is not in programs.list";
        return {"Not measured: spincube " + why + ".\n",
                {"spincube web frame rate not measured: " + why}};
    }
    progress(format("spincube's web frame rate, %d runs of %d ms each", runs, measure_ms));
    std::vector<double> drawn, given, ratios, bare_given;
    for (int run = 0; run < runs; ++run) {
        Counted on_page = count(pages, "spincube.html", false);
        drawn.push_back(on_page.frames_per_second);
        given.push_back(on_page.animation_frames_per_second);
        ratios.push_back(on_page.frames_per_second / on_page.animation_frames_per_second);
        bare_given.push_back(count(pages, bare_page(*spincube), true).animation_frames_per_second);
    }
    double ratio = median(ratios);
    bool met = ratio >= web_frame_rate_ratio_bound;
    Section section;
    if (!met)
        section.misses.push_back(
            format("spincube's page draws %.3f of the browser's animation frames", ratio));
    std::ostringstream out;
    out << "| | Frames per second, median (IQR) | Runs | Lowest | Highest |\n"
        << "|---|---|---|---|---|\n";
    auto row = [&](const char* name, const std::vector<double>& fps) {
        out << "| " << name << " | " << median_iqr(fps, "%.1f") << " | " << fps.size() << " | "
            << format("%.1f | %.1f", lowest(fps), highest(fps)) << " |\n";
    };
    row("spincube's frames (its page's flushes)", drawn);
    row("animation frames on spincube's page", given);
    row("animation frames on the bare page", bare_given);
    out << "\nspincube's frames / the animation frames of its page, median of the " << runs
        << " runs: **" << format("%.3f", ratio) << "** (" << range(ratios) << "; at least "
        << format("%.2f", web_frame_rate_ratio_bound) << ": " << verdict(met) << ").\n";
    section.text = out.str();
    return section;
}

}  // namespace bench
