// The performance document: bench/performance.md.in with each "@@key@@"
// line replaced by the section of that name, and the text helpers the
// sections are written with.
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
    void add(const std::string& key, Section section);
    // The misses of every section so far, in the order they were added.
    const std::vector<std::string>& misses() const { return misses_; }
    const std::string& text(const std::string& key) const;
    // The template with the sections filled in; throws if it asks for one
    // that was not added.
    std::string fill(const std::string& template_text) const;

private:
    std::map<std::string, std::string> texts_;
    std::vector<std::string> misses_;
};

// The last section: every miss of the run, and how long it took.
Section summary_section(const std::vector<std::string>& misses, double run_seconds);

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
