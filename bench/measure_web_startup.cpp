// 5. Start-up on the web: every ready program's page against the bare page
// (bare_web.html) with a canvas of the same size and depth buffer, each
// opened in a fresh browser context, in rounds whose order turns by one
// each round.
#include "measurements.h"

#include "statistics.h"

#include <sstream>

namespace bench {
namespace {

const double web_startup_ratio_bound = 1.10;  // program's page / bare page, at most

struct Times {
    std::vector<double> page;  // navigation to first frame, ms
    std::vector<double> bare;
    std::vector<double> html;  // the page's DOMContentLoaded, ms
    std::vector<double> wasm;  // its .wasm downloaded, ms
};

}  // namespace

Section measure_web_startup(WebPages& pages, const std::vector<WebProgram>& programs, int runs)
{
    std::vector<const WebProgram*> ready;
    for (const WebProgram& program : programs)
        if (program.ready())
            ready.push_back(&program);
    progress(format("web start-up, %d rounds of %zu pages and their bare pages", runs,
                    ready.size()));
    std::vector<Times> times(ready.size());
    for (int round = 0; round < runs; ++round) {
        for (size_t step = 0; step < ready.size(); ++step) {
            size_t which = (step + size_t(round)) % ready.size();
            const WebProgram& program = *ready[which];
            // The program's page and its bare page in turn, first one then
            // the other as the rounds go.
            for (int side = 0; side < 2; ++side) {
                bool bare = (side + round) % 2 == 1;
                WebPages::Page page = bare ? pages.open_bare(bare_page(program))
                                           : pages.open_site(program.listed.name + ".html");
                FirstFrame frame = pages.first_frame(page);
                pages.close(page);
                if (bare) {
                    times[which].bare.push_back(frame.ms);
                } else {
                    times[which].page.push_back(frame.ms);
                    times[which].html.push_back(frame.html_ms);
                    times[which].wasm.push_back(frame.wasm_ms);
                }
            }
        }
    }

    Section section;
    std::ostringstream out;
    out << "Median (IQR) of " << runs << " runs each, in " << runs << " rounds.\n\n"
        << "| Program | Canvas | Page, ms | Bare page, ms | Page / bare page (at most "
        << format("%.2f", web_startup_ratio_bound)
        << ") | Page's HTML loaded, ms | Its .wasm downloaded, ms |\n"
        << "|---|---|---|---|---|---|---|\n";
    std::vector<double> ratios;
    for (const WebProgram& program : programs) {
        const std::string& name = program.listed.name;
        if (!program.ready()) {
            out << "| " << name << " | not measured: " << program.not_ready << " | | | | | |\n";
            section.misses.push_back(name + " web start-up not measured: " + program.not_ready);
            continue;
        }
        size_t which = 0;
        while (ready[which] != &program)
            ++which;
        const Times& own = times[which];
        double ratio = median(own.page) / median(own.bare);
        ratios.push_back(ratio);
        bool met = ratio <= web_startup_ratio_bound;
        if (!met)
            section.misses.push_back(
                format("%s's page starts in %.2f times the bare page's time", name.c_str(), ratio));
        out << "| " << name << " | "
            << format("%dx%d, %s", program.width, program.height,
                      program.depth ? "depth" : "no depth")
            << " | " << median_iqr(own.page) << " | " << median_iqr(own.bare) << " | "
            << format("%.3f", ratio) << (met ? "" : " **over**") << " | " << median_iqr(own.html)
            << " | " << median_iqr(own.wasm) << " |\n";
    }
    if (!ratios.empty())
        out << "\nAcross the programs: page / bare page " << range(ratios) << " (at most "
            << format("%.2f", web_startup_ratio_bound) << ": "
            << verdict(highest(ratios) <= web_startup_ratio_bound) << ").\n";
    section.text = out.str();
    return section;
}

}  // namespace bench
