// 5. Start-up on the web: every ready program's page against the bare page
// (bare_web.html) with a canvas of the same size and depth buffer, clearing
// it, drawing one triangle too, or clearing it with a context that enables
// no extensions, each opened in a fresh browser context, in rounds whose
// order turns by one each round.
#include "measurements.h"

#include "statistics.h"

#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

const double web_startup_ratio_bound = 1.10;  // program's page / bare page, at most

// The enumerators serve as the first index of Times::ms and as the numbers the round rotation
// counts through, so they must run from 0 without gaps and variant_count must stay last.
enum Variant { program_page, bare, bare_triangle, bare_lean, variant_count };

// From the navigation's start, ms: the document's DOMContentLoaded's end,
// the .wasm downloaded, the WebGL 2 context created, the first frame.
enum Step { html_loaded, wasm_downloaded, context_created, first_frame_shown, step_count };
// Indexed by Step: a step added or moved there needs the same change here, and the steps table's
// separator row in measure_web_startup has its column count written out by hand.
const char* const step_names[step_count] = {"HTML loaded", ".wasm downloaded", "context created",
                                            "first frame"};

// One program's samples. Each round appends one value to every step of every variant, so all these
// vectors grow together and hold one entry per round.
struct Times {
    std::vector<double> ms[variant_count][step_count];
};

// Which bare page stands for a variant. program_page has none and would fall through to
// Bare::clears, so the caller sorts it out before asking.
Bare bare_kind(Variant variant)
{
    return variant == bare_triangle ? Bare::draws_triangle
           : variant == bare_lean   ? Bare::enables_no_extensions
                                    : Bare::clears;
}

}  // namespace

// Works in two passes: the rounds first collect all the samples, then the tables are written from
// their medians. runs must be at least 1, or a ready program would reach the medians without
// samples.
WebStartupSections measure_web_startup(WebPages& pages, const std::vector<WebProgram>& programs,
                                       int runs)
{
    // Pointers into the caller's vector, in its order; the second pass finds a program's samples
    // again by comparing these addresses.
    std::vector<const WebProgram*> ready;
    for (const WebProgram& program : programs)
        if (program.ready())
            ready.push_back(&program);
    progress(format("web start-up, %d rounds of %zu pages and their three bare pages", runs,
                    ready.size()));
    // Parallel to ready: times[i] belongs to *ready[i].
    std::vector<Times> times(ready.size());
    for (int round = 0; round < runs; ++round) {
        for (size_t step = 0; step < ready.size(); ++step) {
            // Each round starts one program further on: with three ready programs, round 1 visits
            // 1, 2, 0. With none the loop body never runs, so the remainder is never taken by
            // zero.
            size_t which = (step + size_t(round)) % ready.size();
            const WebProgram& program = *ready[which];
            // The program's page and its bare pages, in an order that
            // turns each round.
            for (int turn = 0; turn < variant_count; ++turn) {
                // Round 0 begins with the program's page, round 1 with bare and ends with the
                // program's page. Over four rounds each variant takes each place once, so a number
                // of runs divisible by four evens out whatever the place in the order does to the
                // times.
                int variant = (turn + round) % variant_count;
                WebPages::Page page =
                    variant == program_page
                        ? pages.open_site(program.listed.name + ".html")
                        : pages.open_bare(bare_page(program, bare_kind(Variant(variant))));
                FirstFrame frame = pages.first_frame(page);
                pages.close(page);
                // A triangle page that drew nothing would be timed as a second clearing page and
                // make its ratio meaningless, so this ends the whole measurement instead of
                // becoming a miss.
                if (variant == bare_triangle && frame.draws != 1)
                    throw std::runtime_error("the bare page drew no triangle");
                auto& steps = times[which].ms[variant];
                steps[html_loaded].push_back(frame.html_ms);
                steps[wasm_downloaded].push_back(frame.wasm_ms);
                steps[context_created].push_back(frame.context_ms);
                steps[first_frame_shown].push_back(frame.ms);
            }
        }
    }

    Section section;
    std::ostringstream out;
    out << "Median (IQR) of " << runs << " runs each, in " << runs << " rounds.\n\n"
        << "| Program | Canvas | Page, ms | Bare page, ms | Bare page + triangle, ms | Bare page, "
           "no extensions, ms | Page / bare page (at most "
        << format("%.2f", web_startup_ratio_bound)
        << ") | Page / bare page + triangle | Page / bare page, no extensions |\n"
        << "|---|---|---|---|---|---|---|---|---|\n";
    // The steps table is filled in the same loop as the figures but goes out as a section of its
    // own, hence the second stream.
    std::ostringstream steps;
    steps << "| Program |";
    for (const char* step : step_names)
        steps << " " << step << ", page / bare / bare, no extensions |";
    steps << "\n|---|---|---|---|---|\n";
    std::vector<double> ratios, triangle_ratios, lean_ratios;
    // Goes over programs, not ready, so that a program that couldn't be measured still gets its
    // row, in the list's place, and a miss.
    for (const WebProgram& program : programs) {
        const std::string& name = program.listed.name;
        if (!program.ready()) {
            out << "| " << name << " | not measured: " << program.not_ready << " | | | | | | | |\n";
            section.misses.push_back(name + " web start-up not measured: " + program.not_ready);
            continue;
        }
        // The search needs no end check: this program is ready, and the first pass put the address
        // of every ready program of this same vector into ready.
        size_t which = 0;
        while (ready[which] != &program)
            ++which;
        const Times& own = times[which];
        const std::vector<double>& page_ms = own.ms[program_page][first_frame_shown];
        const std::vector<double>& bare_ms = own.ms[bare][first_frame_shown];
        const std::vector<double>& triangle_ms = own.ms[bare_triangle][first_frame_shown];
        const std::vector<double>& lean_ms = own.ms[bare_lean][first_frame_shown];
        // A ratio of medians, not a median of each round's ratios. Medians of 345 ms and 300 ms
        // give 1.15, which is over the bound; 315 ms and 300 ms give 1.05, which meets it.
        double ratio = median(page_ms) / median(bare_ms);
        double triangle_ratio = median(page_ms) / median(triangle_ms);
        double lean_ratio = median(page_ms) / median(lean_ms);
        ratios.push_back(ratio);
        triangle_ratios.push_back(triangle_ratio);
        lean_ratios.push_back(lean_ratio);
        // Only the ratio to the clearing bare page is held to the bound; the triangle and
        // no-extensions ratios are reported without a verdict.
        bool met = ratio <= web_startup_ratio_bound;
        if (!met)
            section.misses.push_back(
                format("%s's page starts in %.2f times the bare page's time", name.c_str(), ratio));
        out << "| " << name << " | "
            << format("%dx%d, %s", program.width, program.height,
                      program.depth ? "depth" : "no depth")
            << " | " << median_iqr(page_ms) << " | " << median_iqr(bare_ms) << " | "
            << median_iqr(triangle_ms) << " | " << median_iqr(lean_ms) << " | "
            << format("%.3f", ratio) << (met ? "" : " **over**") << " | "
            << format("%.3f", triangle_ratio) << " | " << format("%.3f", lean_ratio) << " |\n";
        steps << "| " << name << " |";
        // Three medians to a cell, in the order the header names; the triangle variant's steps are
        // collected but not shown.
        for (int step = 0; step < step_count; ++step)
            steps << format(" %.1f / %.1f / %.1f |", median(own.ms[program_page][step]),
                            median(own.ms[bare][step]), median(own.ms[bare_lean][step]));
        steps << "\n";
    }
    // Skipped when no program was ready, as there is then no lowest or highest ratio to give. The
    // verdict goes by the highest ratio, so one program over the bound fails them all.
    if (!ratios.empty())
        out << "\nAcross the programs: page / bare page " << range(ratios) << " (at most "
            << format("%.2f", web_startup_ratio_bound) << ": "
            << verdict(highest(ratios) <= web_startup_ratio_bound) << "); to the bare page + "
            << "triangle " << range(triangle_ratios) << "; to the bare page with no extensions "
            << range(lean_ratios) << ".\n";
    section.text = out.str();
    // The steps section carries no misses: those of this measurement are all in the figures, and
    // repeating them would list them twice in a report that adds both.
    return {std::move(section), {steps.str(), {}}};
}

}  // namespace bench
