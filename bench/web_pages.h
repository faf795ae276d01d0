// The web build's pages under measurement, in one private headless
// Chromium driven over its DevTools protocol (the harness's client), the
// site and the bare page served by the harness's static server. Each page
// is opened in a browser context of its own (a renderer process and a
// cache of its own: a first visit), with a probe added before the page's
// own scripts; nothing in the pages measures anything.
//
// The probe wraps the WebGL 2 context's clear, draw and flush calls and
// counts them, and notes when the WebGL 2 context on the page's canvas
// (#canvas) is created; at the
// page's first flush it notes the time since the
// navigation began (performance.now()) once the task that flushed has
// returned, a microtask queued at the flush, which is when the canvas
// holds the frame and the browser shows it: the end of the animation
// frame that drew it. It tells the driver through a DevTools binding.
#pragma once

#include <browser_devtools.h>
#include <browser_site.h>

#include <programs.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bench {

// What the probe saw at the first frame.
struct FirstFrame {
    double ms = 0;          // from the navigation's start to the end of the frame's task
    double html_ms = 0;     // to the document's DOMContentLoaded's end
    double wasm_ms = 0;     // to the end of the .wasm download (0: no .wasm)
    double context_ms = 0;  // to the WebGL 2 context's creation on #canvas
    int clears = 0;         // WebGL calls before and in that frame
    int draws = 0;
    int width = 0;  // the canvas's backing store
    int height = 0;
    bool depth = false;
    std::vector<std::string> resources;  // what the page downloaded, as paths
};

class WebPages {
public:
    // site_dir: the web build's site; bare_dir: the bare page's directory.
    WebPages(const std::string& site_dir, const std::string& bare_dir);
    ~WebPages();

    struct Page {
        std::string context;
        std::string session;
    };
    // Opens the site's path ("spincube.html"), or the bare page's
    // ("bare_web.html?..."), in a new context; returns at once.
    Page open_site(const std::string& path) { return open(site_.url(path)); }
    Page open_bare(const std::string& path) { return open(bare_.url(path)); }
    // Waits for the page's first frame (throws, saying what the page said,
    // if none comes before the harness's hang deadline).
    FirstFrame first_frame(const Page& page);
    // A script's value, awaited where it is a promise.
    nlohmann::json evaluate(const Page& page, const std::string& expression);
    // Performance.getMetrics, by name, once watch_metrics has turned them on
    // (after the page's first frame).
    void watch_metrics(const Page& page);
    std::map<std::string, double> metrics(const Page& page);
    void close(const Page& page);

    // The browser's version, as "Chromium 120.0.6099.224".
    std::string version();

private:
    Page open(const std::string& url);
    void on_event(const std::string& method, const nlohmann::json& params,
                  const std::string& session);

    std::string directory_;
    harness::SiteServer site_;
    harness::SiteServer bare_;
    std::unique_ptr<harness::DevTools> browser_;

    std::mutex mutex_;
    std::condition_variable told_;
    std::map<std::string, nlohmann::json> frames_;   // session -> the probe's report
    std::map<std::string, std::string> complaints_;  // session -> console errors
};

// A program's page, opened once to see that its first frame draws and to
// learn its canvas and what it downloads.
struct WebProgram {
    harness::ListedProgram listed;
    std::string not_ready;  // why it cannot be measured; empty if it can
    int width = 0;          // its canvas's backing store
    int height = 0;
    bool depth = false;
    std::vector<std::string> resources;  // "/spincube.html", "/spincube.js", ...

    bool ready() const { return not_ready.empty(); }
};

std::vector<WebProgram> survey_web_programs(WebPages& pages,
                                            const std::vector<harness::ListedProgram>& listed);

// What the bare page does: clears its canvas, draws one triangle too, or
// clears it with a context that enables no extensions, as the toolkit's.
enum class Bare { clears, draws_triangle, enables_no_extensions };

// The bare page's path for a program's window: its size in CSS pixels and
// its depth buffer.
std::string bare_page(const WebProgram& program, Bare bare = Bare::clears);

}  // namespace bench
