// The performance document: bench/performance.md.in with each "@@key@@"
// line replaced by the sections of that name, one for each release
// measured, and the text helpers the sections are written with.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

// One measurement's part of the document, and what it found wanting:
// bounds not met, figures that could not be measured.
struct Section {
    std::string text;
    std::vector<std::string> misses;
};

class Report {
public:
    // Of this release (release_name()); the other releases' figures are
    // taken from previous_document (empty: there are none). Throws if a
    // block of figures there has no end.
    Report(std::string release, const std::string& previous_document);
    void add(const std::string& key, Section section);
    // This release's section of that name as the previous document has it
    // (a run that measures only part keeps the rest); throws if it has none.
    void keep(const std::string& key);
    // The misses of every section so far, in the order they were added.
    const std::vector<std::string>& misses() const { return misses_; }
    const std::string& text(const std::string& key) const;
    // The template with the sections filled in, each slot with one block
    // for every release measured: for this release this run's section, and
    // for the others their block in the previous document, kept as it was.
    // Throws if the template asks for a section that was not added.
    std::string fill(const std::string& template_text) const;

private:
    std::string release_;
    std::map<std::string, std::string> texts_;
    std::vector<std::string> misses_;
    // The other releases' blocks: release -> key -> body; and this
    // release's, from the previous document, which keep() takes.
    std::map<std::string, std::map<std::string, std::string>> kept_;
    std::map<std::string, std::string> previous_;
};

// The last section: every miss of the run, how long it took and how busy
// the machine was (its load average as the run began and ended).
Section summary_section(const std::vector<std::string>& misses, double run_seconds,
                        double load_at_start, double load_at_end);

// One line on stderr about where the run is.
void progress(const std::string& what);

// printf into a string of whatever length it takes.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string verdict(bool met);
// "12.3 (11.9–12.8)": median and interquartile range.
std::string median_iqr(const std::vector<double>& values, const char* pattern = "%.1f");
// "0.912 to 1.034": the lowest and the highest.
std::string range(const std::vector<double>& values);

}  // namespace bench
