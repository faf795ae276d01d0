// 1. Start-up to the first frame: every ready program against a bare GLFW
// program opening the same window (clearing it, or drawing one triangle),
// in rounds whose order turns by one each round.
#include "measurements.h"

#include "statistics.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

const double startup_ratio_bound = 1.10;  // program / bare GLFW, at most

// The values index variant_names and the arrays below, and their order matters: figures_section
// prints its three time columns in this order and loops over the bare variants from bare_glfw up
// to variant_count.
enum Variant { toolkit_program, bare_glfw, bare_glfw_triangle, variant_count };
const char* const variant_names[variant_count] = {"program (toolkit)", "bare GLFW",
                                                  "bare GLFW + triangle"};

// The command line that starts one variant. The first word is the executable's path, which
// check_bare_programs compares with the origin of the flush. A bare program is given the size,
// buffering, depth and title of the toolkit program it stands beside, so both open a like window.
std::vector<std::string> variant_words(int variant, const MeasuredProgram& program)
{
    if (variant == toolkit_program)
        return {program.path};
    std::vector<std::string> words = {BENCH_BARE_GLFW,
                                      std::to_string(program.width),
                                      std::to_string(program.height),
                                      program.double_buffered ? "double" : "single",
                                      std::to_string(program.depth_bits),
                                      program.listed.title};
    if (variant == bare_glfw_triangle)
        words.push_back("triangle");
    return words;
}

// Interval label -> durations in ms, and when each interval began.
struct PhaseTable {
    // Both maps get one entry per interval under the same label, so a label found in one is also
    // in the other. The starts serve only to put the labels in order of time.
    std::map<std::string, std::vector<double>> durations;
    std::map<std::string, std::vector<double>> starts;
};

// A stamp's last character tells the edge of a call: "glfwInit<" is its entry and "glfwInit>" its
// return. Stamps such as "loaded" carry neither mark, and call_of() gives them back whole.
bool is_entry(const std::string& stamp)
{
    return !stamp.empty() && stamp.back() == '<';
}

std::string call_of(const std::string& stamp)
{
    bool edge = !stamp.empty() && (stamp.back() == '<' || stamp.back() == '>');
    return edge ? stamp.substr(0, stamp.size() - 1) : stamp;
}

// "in glfwInit()" between a call's entry and its return; "X → Y" between
// two calls.
std::string interval_label(const std::string& from, const std::string& to)
{
    // Only an entry followed directly by the same call's return is time inside that call. With
    // another stamp between them the interval gets a two-ended label: "glfwInit>" then
    // "glfwCreateWindow<" gives "glfwInit() returned → glfwCreateWindow() called".
    if (is_entry(from) && !is_entry(to) && call_of(from) == call_of(to))
        return "in " + call_of(to) + "()";
    std::string start = from == "fork"     ? "fork"
                        : from == "loaded" ? "libraries loaded"
                        : is_entry(from)   ? "entering " + call_of(from) + "()"
                                           : call_of(from) + "() returned";
    std::string end = to == "loaded" ? "libraries loaded"
                      : is_entry(to) ? call_of(to) + "() called"
                                     : call_of(to) + "() returned";
    return start + " → " + end;
}

// Splits a run into the intervals between consecutive stamps.
void add_phases(PhaseTable& table, const ShimRun& run)
{
    // Sorted in a copy because the run is const; the stable sort keeps stamps of equal time in
    // their recorded order.
    std::vector<std::pair<std::string, long long>> stamps = run.stamps;
    std::stable_sort(stamps.begin(), stamps.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    // Times count from the fork, so the first interval starts at zero. With "loaded" at 2000000 ns
    // and "glfwInit<" at 2500000 ns, the table gets 2.0 ms starting at 0 for "fork → libraries
    // loaded", then 0.5 ms starting at 2.0 for "libraries loaded → glfwInit() called".
    std::string previous = "fork";
    long long previous_ns = 0;
    for (const auto& [name, ns] : stamps) {
        std::string label = interval_label(previous, name);
        table.durations[label].push_back(double(ns - previous_ns) / 1e6);
        table.starts[label].push_back(double(previous_ns) / 1e6);
        previous = name;
        previous_ns = ns;
    }
}

// Where a program's start-up goes, in ms: the window opened and shown; the
// program's own GL set-up and the toolkit's cleared frame; the toolkit's
// stipple refresh before the first reshape, which is the context's first
// draw; the reshape and the scene; the flush. For a bare program only the
// first, the last and "scene" (everything between) apply.
struct Breakdown {
    std::vector<double> open, setup, stipple, scene, flush;
};

// Cuts one run at a few stamps so that the parts add up to startup_ms(run). A bare run with its
// window created at 40 ms, its flush entered at 42 and its start-up ending at 45 gives open 40,
// scene 2 and flush 3.
void add_breakdown(Breakdown& breakdown, const ShimRun& run, bool toolkit)
{
    auto at = [&](const char* name) { return double(stamp_of(run, name)) / 1e6; };
    double flush_begin = at("glFlush<");
    breakdown.flush.push_back(startup_ms(run) - flush_begin);
    if (!toolkit) {
        double opened = at("glfwCreateWindow>");
        breakdown.open.push_back(opened);
        breakdown.scene.push_back(flush_begin - opened);
        return;
    }
    double shown = at("glfwShowWindow>");
    double stipple = at("glGetPolygonStipple<");
    double viewport = at("glViewport<");
    breakdown.open.push_back(shown);
    // The three middle parts need both stamps, in this order. Otherwise they are left out for this
    // run while open and flush are still kept, so the vectors of one Breakdown can differ in
    // length and must not be paired by index.
    if (stipple >= 0 && viewport >= stipple) {
        breakdown.setup.push_back(stipple - shown);
        breakdown.stipple.push_back(viewport - stipple);
        breakdown.scene.push_back(flush_begin - viewport);
    }
}

// The arrays are indexed by Variant. A failed run adds nothing to ms or breakdown, so variants can
// hold different numbers of samples.
struct ProgramRuns {
    std::array<std::vector<double>, variant_count> ms;
    std::array<Breakdown, variant_count> breakdown;
    std::array<std::string, variant_count> framebuffer;  // the bare programs' own
    std::string error;                                   // of a failed run, if any
};

struct StartupRuns {
    // Keyed by the program's listed name. check_bare_programs makes the entry of every ready
    // program, which the later lookups with at() rely on.
    std::map<std::string, ProgramRuns> programs;
    PhaseTable bare_phases;  // bare GLFW's, of single-buffered windows only
};

// The bare programs' flushes must be seen as theirs too; and their
// framebuffers are noted, to say where they differ from the program's.
void check_bare_programs(const Shim& shim, const std::vector<MeasuredProgram>& programs,
                         StartupRuns& runs)
{
    for (const MeasuredProgram& program : programs) {
        if (!program.ready())
            continue;
        // One untimed run of each bare variant before the rounds. A failure here throws and ends
        // the whole measurement, whereas run_rounds notes a failed run and goes on.
        for (int variant : {bare_glfw, bare_glfw_triangle}) {
            std::vector<std::string> words = variant_words(variant, program);
            ShimRun run = shim.first_frame(words);
            std::string which = std::string(variant_names[variant]) + " for " + program.listed.name;
            if (!run.ok)
                throw std::runtime_error(which + ": " + run.error);
            // A glFlush caught from elsewhere than the bare program's own executable would end the
            // timing at the wrong point, so such a run is refused.
            if (!flushed_by(run, words[0]))
                throw std::runtime_error(which + ": the shim caught a glFlush from " +
                                         run.info["caller"]);
            runs.programs[program.listed.name].framebuffer[variant] = run.info["framebuffer"];
        }
    }
}

void run_rounds(const Shim& shim, const std::vector<MeasuredProgram>& programs, int rounds,
                StartupRuns& runs)
{
    for (int round = 0; round < rounds; ++round) {
        for (const MeasuredProgram& program : programs) {
            if (!program.ready())
                continue;
            ProgramRuns& own = runs.programs[program.listed.name];
            for (int step = 0; step < variant_count; ++step) {
                // Turns the order by one each round: round 0 runs program, bare, triangle; round 1
                // runs bare, triangle, program. Over three rounds each variant takes each place
                // once, so no variant gains from its position.
                int variant = (step + round) % variant_count;
                ShimRun run = shim.first_frame(variant_words(variant, program));
                if (!run.ok) {
                    // A later failure overwrites an earlier one, so the report quotes the last;
                    // the sample is skipped and the remaining variants still run.
                    own.error = run.error;
                    continue;
                }
                own.ms[variant].push_back(startup_ms(run));
                if (variant == bare_glfw && !program.double_buffered)
                    add_phases(runs.bare_phases, run);
                add_breakdown(own.breakdown[variant], run, variant == toolkit_program);
            }
        }
    }
}

std::string window_of(const MeasuredProgram& program)
{
    return format("%dx%d, %s, depth %d", program.width, program.height,
                  program.double_buffered ? "double" : "single", program.depth_bits);
}

// Where the bare program's framebuffer differs from the program's, which
// would make the comparison unfair: both ask for the same.
std::string framebuffer_note(const std::vector<MeasuredProgram>& programs, const StartupRuns& runs)
{
    std::string differences;
    for (const MeasuredProgram& program : programs) {
        if (!program.ready())
            continue;
        const auto& bare = runs.programs.at(program.listed.name).framebuffer;
        for (int variant : {bare_glfw, bare_glfw_triangle})
            if (bare[variant] != program.framebuffer)
                differences += "\n- " + program.listed.name + ": program " + program.framebuffer +
                               ", " + variant_names[variant] + " " + bare[variant];
    }
    return "\nFramebuffers (buffering and depth bits, read back with glGetBooleanv and "
           "glGetIntegerv at the first flush): " +
           (differences.empty() ? std::string("each program's and its bare programs' alike.\n")
                                : "alike except:" + differences + "\n");
}

// Builds the main table and the misses. The pass or fail of a program rests on its ratio to plain
// bare GLFW; the ratio to the triangle variant is shown for comparison and has no bound.
Section figures_section(const std::vector<MeasuredProgram>& programs, const StartupRuns& runs,
                        int rounds)
{
    Section section;
    std::ostringstream out;
    out << "Median (IQR) of " << rounds << " runs each, in " << rounds << " rounds.\n\n"
        << "| Program | Window | Program, ms | Bare GLFW, ms | Bare GLFW + triangle, ms | "
           "Program / bare GLFW (at most "
        << format("%.2f", startup_ratio_bound) << ") | Program / bare GLFW + triangle |\n"
        << "|---|---|---|---|---|---|---|\n";
    std::array<std::vector<double>, variant_count> ratios;
    for (const MeasuredProgram& program : programs) {
        const std::string& name = program.listed.name;
        if (!program.ready()) {
            out << "| " << name << " | | not measured: " << program.not_ready << " | | | | |\n";
            section.misses.push_back(name + " start-up not measured: " + program.not_ready);
            continue;
        }
        const ProgramRuns& own = runs.programs.at(name);
        // Failed runs are a miss of their own, even when the medians of the remaining runs meet
        // the bound.
        if (!own.error.empty())
            section.misses.push_back(name + " start-up: some runs failed: " + own.error);
        std::array<double, variant_count> ratio{};
        for (int variant = bare_glfw; variant < variant_count; ++variant) {
            // A ratio of medians, not a median of ratios: 108 ms against 100 ms gives 1.08 and
            // meets the bound, while 115 ms gives 1.15 and is marked over. The toolkit's own slot
            // in ratio and ratios stays unused.
            ratio[variant] = median(own.ms[toolkit_program]) / median(own.ms[variant]);
            ratios[variant].push_back(ratio[variant]);
        }
        bool met = ratio[bare_glfw] <= startup_ratio_bound;
        if (!met)
            section.misses.push_back(
                format("%s start-up is %.2f times bare GLFW's", name.c_str(), ratio[bare_glfw]));
        out << "| " << name << " | " << window_of(program);
        // Walks the variants in enum order, which has to match the table's three time columns.
        for (const std::vector<double>& ms : own.ms)
            out << " | " << median_iqr(ms);
        out << " | " << format("%.3f", ratio[bare_glfw]) << (met ? "" : " **over**") << " | "
            << format("%.3f", ratio[bare_glfw_triangle]) << " |\n";
    }
    // With no ready program there are no ratios to summarise. The verdict takes the highest ratio,
    // so one program over the bound fails the whole line.
    if (!ratios[bare_glfw].empty())
        out << "\nAcross the programs: ratio to bare GLFW " << range(ratios[bare_glfw])
            << " (at most " << format("%.2f", startup_ratio_bound) << ": "
            << verdict(highest(ratios[bare_glfw]) <= startup_ratio_bound)
            << "); to bare GLFW + triangle " << range(ratios[bare_glfw_triangle]) << ".\n";
    section.text = out.str() + framebuffer_note(programs, runs);
    return section;
}

// Per program: where the program's time goes, next to the bare programs'.
Section breakdown_section(const std::vector<MeasuredProgram>& programs, const StartupRuns& runs)
{
    std::ostringstream out;
    out << "| Program | Window open: program | bare GLFW | program / bare | Program's GL "
           "set-up, toolkit's cleared frame | Toolkit's stipple refresh (first draw) | Reshape and "
           "scene | Program's "
           "flush (and swap) | Bare GLFW: viewport and clear, flush (and swap) | Bare GLFW + "
           "triangle: viewport, clear and triangle, flush (and swap) |\n"
        << "|---|---|---|---|---|---|---|---|---|---|\n";
    // A part that no run supplied, such as the stipple refresh when its stamps did not fit, shows
    // as a dash instead of a median of nothing.
    auto ms = [](const std::vector<double>& values) {
        return values.empty() ? std::string("–") : format("%.1f", median(values));
    };
    for (const MeasuredProgram& program : programs) {
        if (!program.ready())
            continue;
        const auto& parts = runs.programs.at(program.listed.name).breakdown;
        const Breakdown& own = parts[toolkit_program];
        const Breakdown& bare = parts[bare_glfw];
        const Breakdown& triangle = parts[bare_glfw_triangle];
        out << "| " << program.listed.name << " | " << ms(own.open) << " | " << ms(bare.open)
            << " | " << format("%.3f", median(own.open) / median(bare.open)) << " | "
            << ms(own.setup) << " | " << ms(own.stipple) << " | " << ms(own.scene) << " | "
            << ms(own.flush) << " | " << ms(bare.scene) << ", " << ms(bare.flush) << " | "
            << ms(triangle.scene) << ", " << ms(triangle.flush) << " |\n";
    }
    // Carries no misses: the breakdown explains the figures and has no bound of its own.
    return {out.str(), {}};
}

// Bare GLFW's start-up, pooled over the single-buffered programs' runs
// (one path through the calls), in the order the intervals happen.
Section phases_section(const StartupRuns& runs)
{
    const PhaseTable& table = runs.bare_phases;
    // The map iterates its labels alphabetically, so they are sorted here by median start time;
    // equal starts fall back to the label.
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [label, starts] : table.starts)
        order.emplace_back(median(starts), label);
    std::sort(order.begin(), order.end());
    std::ostringstream out;
    out << "| Interval | Median ms (IQR) | Runs |\n|---|---|---|\n";
    for (const auto& phase : order) {
        const std::vector<double>& durations = table.durations.at(phase.second);
        out << "| " << phase.second << " | " << median_iqr(durations, "%.2f") << " | "
            << durations.size() << " |\n";
    }
    return {out.str(), {}};
}

}  // namespace

// Runs in a fixed order: the check fills in the entries and framebuffers and may throw, the rounds
// add the timings, and the three sections then only read what was gathered. The parameter runs is
// the number of rounds, each running every variant of every ready program once.
StartupSections measure_startup(const Shim& shim, const std::vector<MeasuredProgram>& programs,
                                int runs)
{
    StartupRuns measured;
    check_bare_programs(shim, programs, measured);
    progress(format("start-up to the first frame, %d runs of each", runs));
    run_rounds(shim, programs, runs, measured);
    return {figures_section(programs, measured, runs), breakdown_section(programs, measured),
            phases_section(measured)};
}

}  // namespace bench
