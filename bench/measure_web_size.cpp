// 8. Each program's download: the files its page fetched (the page's own
// list of resources, taken at its first frame, with the page itself), each
// compressed with gzip -9 as a web server would send it.
#include "measurements.h"

#include <cstdio>
#include <sstream>

namespace bench {
namespace {

const double download_bound_kb = 200;  // at most, in KB of 1000 bytes

// The size of the file compressed with gzip -9; throws where gzip fails.
long gzipped_bytes(const std::string& path)
{
    std::string command = "gzip -9 -n -c -- '" + path + "' | wc -c";
    long bytes = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%ld", &bytes) != 1)
            bytes = -1;
        if (pclose(pipe) != 0)
            bytes = -1;
    }
    if (bytes <= 20)  // gzip's header and trailer alone
        throw std::runtime_error("cannot compress " + path);
    return bytes;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

Section measure_web_size(const std::vector<WebProgram>& programs, const std::string& site_dir)
{
    progress("web downloads");
    Section section;
    std::ostringstream out;
    out << "KB of 1000 bytes, compressed with `gzip -9`.\n\n"
        << "| Program | Page (HTML) | .js | .wasm | Other files (highlight.css) | Total "
           "(at most "
        << format("%.0f", download_bound_kb) << " KB) |\n|---|---|---|---|---|---|\n";
    double largest = 0;
    for (const WebProgram& program : programs) {
        const std::string& name = program.listed.name;
        if (!program.ready()) {
            out << "| " << name << " | not measured: " << program.not_ready << " | | | | |\n";
            section.misses.push_back(name + " download not measured: " + program.not_ready);
            continue;
        }
        double html = 0, js = 0, wasm = 0, shared = 0;
        for (const std::string& resource : program.resources) {
            double kb = gzipped_bytes(site_dir + resource) / 1000.0;
            if (resource == "/" + name + ".html")
                html += kb;
            else if (resource == "/" + name + ".js")
                js += kb;
            else if (ends_with(resource, ".wasm"))
                wasm += kb;
            else
                shared += kb;
        }
        double total = html + js + wasm + shared;
        largest = std::max(largest, total);
        bool met = total <= download_bound_kb;
        if (!met)
            section.misses.push_back(format("%s's page downloads %.1f KB", name.c_str(), total));
        out << "| " << name << " | "
            << format("%.1f | %.1f | %.1f | %.1f | %.1f", html, js, wasm, shared, total)
            << (met ? "" : " **over**") << " |\n";
    }
    out << format("\nLargest: %.1f KB (", largest) << verdict(largest <= download_bound_kb)
        << ").\n";
    section.text = out.str();
    return section;
}

}  // namespace bench
