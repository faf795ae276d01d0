#include "report.h"

#include "statistics.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace bench {

void Report::add(const std::string& key, Section section)
{
    texts_[key] = std::move(section.text);
    misses_.insert(misses_.end(), section.misses.begin(), section.misses.end());
}

const std::string& Report::text(const std::string& key) const
{
    auto found = texts_.find(key);
    if (found == texts_.end())
        throw std::runtime_error("the report has no section " + key);
    return found->second;
}

std::string Report::fill(const std::string& template_text) const
{
    std::istringstream lines(template_text);
    std::string document;
    for (std::string line; std::getline(lines, line);) {
        bool slot = line.size() > 4 && line.compare(0, 2, "@@") == 0 &&
                    line.compare(line.size() - 2, 2, "@@") == 0;
        document += slot ? text(line.substr(2, line.size() - 4)) : line + '\n';
    }
    return document;
}

Section summary_section(const std::vector<std::string>& misses, double run_seconds)
{
    std::string text = misses.empty() ? "Every bound was met in this run.\n"
                                      : "Bounds not met, or figures missing, in this run:\n\n";
    for (const std::string& miss : misses)
        text += "- " + miss + "\n";
    return {text + format("\nThe run took %.0f s.\n", run_seconds), {}};
}

void progress(const std::string& what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
}

std::string format(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

std::string verdict(bool met)
{
    return met ? "met" : "**not met**";
}

std::string median_iqr(const std::vector<double>& values, const char* pattern)
{
    return format(pattern, median(values)) + " (" + format(pattern, quantile(values, 0.25)) + "–" +
           format(pattern, quantile(values, 0.75)) + ")";
}

std::string range(const std::vector<double>& values)
{
    return format("%.3f to %.3f", lowest(values), highest(values));
}

}  // namespace bench
