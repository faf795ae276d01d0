/*
 * Builds the performance document from a template, this run's sections and the document written
 * before, which is also where other releases' figures are stored between runs. The constructor
 * reads the old document's marked blocks and sets this release's aside; keep() takes one of those
 * over unchanged, while add() records a newly measured section. fill() then replaces each @@KEY@@
 * line with one block per release, so every slot's key must have gone through keep() or add()
 * first. What block() writes, read_blocks() must be able to read on the next run, so a change to
 * the markers has to suit both. The remaining functions format the numbers and verdicts that
 * sections are made of.
 */
#include "report.h"

#include "statistics.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

// A block of one release's figures in the document is
//
//   <!-- bench/run: figures of RELEASE, KEY -->
//   BODY
//
//   <!-- bench/run: end of RELEASE, KEY -->
//
// which Markdown shows as the body alone.
const std::string block_start = "<!-- bench/run: figures of ";
const std::string block_end = "<!-- bench/run: end of ";
const std::string comment_end = " -->";

// Release -> key -> body.
using Blocks = std::map<std::string, std::map<std::string, std::string>>;

// "RELEASE, KEY" of a marker line that begins with opening; "" if the line
// is no such marker.
std::string marked(const std::string& line, const std::string& opening)
{
    // A line no longer than both marks has no label and is refused, so "" can only mean "no
    // marker". For "Debian 13, KEY" the marks take 27 + 4 characters of a line of 45, which leaves
    // the label's 14.
    size_t ends = opening.size() + comment_end.size();
    if (line.size() <= ends || line.compare(0, opening.size(), opening) != 0 ||
        line.compare(line.size() - comment_end.size(), comment_end.size(), comment_end) != 0)
        return "";
    return line.substr(opening.size(), line.size() - ends);
}

std::string without_trailing_newlines(std::string text)
{
    // For a text of newlines alone, or an empty one, the search gives npos, and npos + 1 wraps to
    // 0, so everything is erased.
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

// Text outside the blocks is dropped, since the template supplies it anew. Inside a block only the
// end marker with the same label closes it; any other line, another marker included, belongs to
// the body.
Blocks read_blocks(const std::string& document)
{
    Blocks blocks;
    std::istringstream lines(document);
    std::string open;  // "RELEASE, KEY" of the block being read
    std::string body;
    for (std::string line; std::getline(lines, line);) {
        if (open.empty()) {
            open = marked(line, block_start);
            body.clear();
        } else if (marked(line, block_end) == open) {
            // Splits at the last comma and space, so a release's name may contain them but a key
            // may not.
            size_t comma = open.rfind(", ");
            blocks[open.substr(0, comma)][open.substr(comma + 2)] = without_trailing_newlines(body);
            open.clear();
        } else {
            body += line + '\n';
        }
    }
    // Without its end marker a block would have swallowed the rest of the document, other
    // releases' figures with it, so this stops before anything is lost.
    if (!open.empty())
        throw std::runtime_error("the previous document's figures of " + open +
                                 " have no end marker: " + block_end + open + comment_end);
    return blocks;
}

std::string caption(const std::string& release)
{
    return "**" + release + "**\n\n";
}

// The body comes without trailing newlines. The two added here end its last line and leave a blank
// one before the end marker; read_blocks() strips them again, so bodies don't grow from run to
// run.
std::string block(const std::string& release, const std::string& key, const std::string& body)
{
    std::string marks = release + ", " + key + comment_end + "\n";
    return block_start + marks + body + "\n\n" + block_end + marks;
}

}  // namespace

Report::Report(std::string release, const std::string& previous_document)
    : release_(std::move(release)), kept_(read_blocks(previous_document))
{
    // operator[] makes an empty entry for a release not seen before. After the erase kept_ holds
    // other releases only, so an entry for this one can later come only from keep(), which fill()
    // relies on.
    previous_ = kept_[release_];
    kept_.erase(release_);
}

void Report::keep(const std::string& key)
{
    auto found = previous_.find(key);
    if (found == previous_.end())
        throw std::runtime_error("the previous document has no figures of " + release_ + ", " +
                                 key + " to keep: run bench/run without --web");
    // The old body already begins with its caption, so it is stored as it stands. The empty text
    // only lets text() find the key; fill() takes the kept body.
    kept_[release_][key] = found->second;
    texts_[key] = "";
}

// Adding a key again replaces its text, but the misses of both sections stay in the list.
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
    Blocks blocks = kept_;
    auto mine = kept_.find(release_);  // what keep() took, in blocks already
    // Only texts measured in this run get a caption here; a kept key is passed over, or its empty
    // text would replace the kept body.
    for (const auto& [key, text] : texts_)
        if (mine == kept_.end() || !mine->second.count(key))
            blocks[release_][key] = without_trailing_newlines(caption(release_) + text);

    std::istringstream lines(template_text);
    std::string document;
    for (std::string line; std::getline(lines, line);) {
        // More than four characters means the key can't be empty: "@@KEY@@" gives KEY, while
        // "@@@@" is copied as an ordinary line.
        bool slot = line.size() > 4 && line.compare(0, 2, "@@") == 0 &&
                    line.compare(line.size() - 2, 2, "@@") == 0;
        if (!slot) {
            document += line + '\n';
            continue;
        }
        std::string key = line.substr(2, line.size() - 4);
        text(key);  // throws if there is no such section
        bool first = true;
        // In name order, which puts Debian 12 before Debian 13.
        for (const auto& [name, bodies] : blocks) {
            // A release without this key gets a placeholder in a normal block, which the next run
            // reads back as that release's body.
            auto found = bodies.find(key);
            std::string body = found != bodies.end() ? found->second
                                                     : caption(name) + "Not measured on " + name +
                                                           " yet: bench/run there adds this part.";
            document += (first ? "" : "\n") + block(name, key, body);
            first = false;
        }
    }
    return document;
}

// Returns no misses of its own, as those it lists are already recorded by the sections they came
// from.
Section summary_section(const std::vector<std::string>& misses, double run_seconds,
                        double load_at_start, double load_at_end)
{
    std::string text = misses.empty() ? "Every bound was met in this run.\n"
                                      : "Bounds not met, or figures missing, in this run:\n\n";
    for (const std::string& miss : misses)
        text += "- " + miss + "\n";
    return {text + format("\nThe run took %.0f s. The machine's load average over one minute "
                          "(/proc/loadavg) was %.1f as it began and %.1f as it ended.\n",
                          run_seconds, load_at_start, load_at_end),
            {}};
}

void progress(const std::string& what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
}

// Formats twice, first only to learn the length. The first pass uses up its argument list, so the
// second needs the copy. The size passed includes the terminator, which lands where the string
// keeps its own. A formatting error gives an empty string.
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

// The pattern is applied to three numbers in turn, so it must take exactly one double: "%.1f" with
// median 60 and quartiles 59.5 and 60.2 gives "60.0 (59.5–60.2)".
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
