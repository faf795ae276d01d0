// 7. The still programs' pages at rest: each still program's page (one
// without animation) opened at once in a context of its own, each awaited
// until its first frame; after a second more, so that what follows the
// first frame (the canvas's first resize report) has run, the browser's
// count of the page's script and task time (Performance.getMetrics'
// ScriptDuration and TaskDuration, its main thread's) is read, and read
// again rest_seconds later. The probe's count of flushes says whether
// the page drew meanwhile.
#include "measurements.h"

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

const int settle_ms = 1000;
const int rest_seconds = 10;

struct Resting {
    const WebProgram* program = nullptr;
    WebPages::Page page;
    std::string error;
    std::map<std::string, double> start;
    std::map<std::string, double> end;
    int flushes_start = 0;
    int flushes_end = 0;
};

int flushes(WebPages& pages, const WebPages::Page& page)
{
    return pages.evaluate(page, "window.benchCounts.flushes").get<int>();
}

}  // namespace

Section measure_web_rest(WebPages& pages, const std::vector<WebProgram>& programs)
{
    std::vector<Resting> resting;
    for (const WebProgram& program : programs)
        if (!program.listed.animated && program.ready()) {
            Resting page;
            page.program = &program;
            page.page = pages.open_site(program.listed.name + ".html");
            resting.push_back(std::move(page));
        }
    progress(format("web pages at rest, %zu pages for %d s", resting.size(), rest_seconds));
    for (Resting& page : resting) {
        try {
            pages.first_frame(page.page);
        } catch (const std::exception& error) {
            page.error = error.what();
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    // The count first: reading it is script of the page's, which the
    // stretch must not hold.
    for (Resting& page : resting) {
        if (!page.error.empty())
            continue;
        pages.watch_metrics(page.page);
        page.flushes_start = flushes(pages, page.page);
        page.start = pages.metrics(page.page);
    }
    std::this_thread::sleep_for(std::chrono::seconds(rest_seconds));
    for (Resting& page : resting) {
        if (!page.error.empty())
            continue;
        page.end = pages.metrics(page.page);
        page.flushes_end = flushes(pages, page.page);
    }
    for (Resting& page : resting)
        pages.close(page.page);

    Section section;
    std::ostringstream out;
    out << "| Program | Script over " << rest_seconds << " s, ms (0) | Tasks over " << rest_seconds
        << " s, ms | Frames drawn |\n|---|---|---|---|\n";
    double most_script = 0;
    for (const WebProgram& program : programs) {
        if (program.listed.animated)
            continue;
        const std::string& name = program.listed.name;
        std::string failure = program.not_ready;
        const Resting* found = nullptr;
        for (const Resting& page : resting)
            if (page.program == &program)
                found = &page;
        if (found && failure.empty())
            failure = found->error;
        if (!failure.empty()) {
            out << "| " << name << " | not measured: " << failure << " | | |\n";
            section.misses.push_back(name + " web rest not measured: " + failure);
            continue;
        }
        auto spent = [&](const char* metric) {
            if (!found->start.count(metric) || !found->end.count(metric))
                throw std::runtime_error(std::string("the browser gives no ") + metric + " for " +
                                         name + "'s page");
            return 1000.0 * (found->end.at(metric) - found->start.at(metric));
        };
        double script = spent("ScriptDuration");
        int drawn = found->flushes_end - found->flushes_start;
        most_script = std::max(most_script, script);
        bool met = script == 0 && drawn == 0;
        if (!met)
            section.misses.push_back(
                format("%s's page ran script for %.3f ms at rest and drew %d "
                       "frames",
                       name.c_str(), script, drawn));
        out << "| " << name << " | " << format("%.3f", script) << (met ? "" : " **not 0**") << " | "
            << format("%.3f", spent("TaskDuration")) << " | " << drawn << " |\n";
    }
    out << format("\nMost script time at rest: %.3f ms (", most_script) << verdict(most_script == 0)
        << ").\n";
    section.text = out.str();
    return section;
}

}  // namespace bench
