/*
 * Drives one browser over DevTools and turns what a probe script sees in each page into a
 * FirstFrame. A page is opened in a fresh context with the probe installed before navigation; the
 * probe's report comes back as a binding event, which on_event files under the page's session and
 * first_frame waits for. The maps of reports and console complaints are shared between the event
 * handler and the callers, guarded by mutex_, and emptied for a page by close. The survey at the
 * end runs each listed program through open, first_frame and close once, to learn which can be
 * measured.
 */
#include "web_pages.h"

#include "report.h"

#include <process.h>

#include <filesystem>
#include <stdexcept>

namespace bench {
namespace {

// The binding the probe calls, and the probe (see web_pages.h). The
// wrapped calls only count, or note the time, and pass on.
const char* const binding = "benchFirstFrame";
// The benchFirstFrame called in here must stay the same name as binding, which on_event compares
// against. Clears and draws are copied at the flush itself, so calls made between it and the
// microtask are left out: a clear, one draw and a flush report clears 1, draws 1. Counting goes on
// afterwards in window.benchCounts, where a script can read it. A page without WebGL 2, or one
// that never calls flush, sends no report, and first_frame then runs into its deadline.
const char* const probe = R"(
(() => {
  if (!window.WebGL2RenderingContext) return;
  const proto = WebGL2RenderingContext.prototype;
  const counts = window.benchCounts = {clears: 0, draws: 0, flushes: 0};
  let context_ms = 0;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function () {
    const context = getContext.apply(this, arguments);
    // Only the page's canvas: the page's script asks a canvas of its own
    // whether there is WebGL 2 at all.
    if (!context_ms && this.id === 'canvas' && context instanceof WebGL2RenderingContext)
      context_ms = performance.now();
    return context;
  };
  const wrap = (name, count) => {
    const call = proto[name];
    proto[name] = function () { counts[count] += 1; return call.apply(this, arguments); };
  };
  wrap('clear', 'clears');
  for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced',
                      'drawElementsInstanced', 'drawRangeElements'])
    wrap(name, 'draws');
  const flush = proto.flush;
  proto.flush = function () {
    flush.call(this);
    counts.flushes += 1;
    if (counts.flushes !== 1) return;
    const gl = this;
    const clears = counts.clears, draws = counts.draws;
    queueMicrotask(() => {
      const ms = performance.now();
      const navigation = performance.getEntriesByType('navigation')[0];
      const resources = performance.getEntriesByType('resource');
      const wasm = resources.find(entry => /\.wasm$/.test(new URL(entry.name).pathname));
      benchFirstFrame(JSON.stringify({
        ms, context_ms, clears, draws, width: gl.canvas.width, height: gl.canvas.height,
        depth: !!gl.getContextAttributes().depth,
        html_ms: navigation ? navigation.domContentLoadedEventEnd : 0,
        wasm_ms: wasm ? wasm.responseEnd : 0,
        resources: [location.pathname].concat(resources.map(entry => new URL(entry.name).pathname))
      }));
    });
  };
})();
)";

// Large enough for any program's window with the page around it.
const int viewport_width = 1600;
const int viewport_height = 1200;

}  // namespace

WebPages::WebPages(const std::string& site_dir, const std::string& bare_dir)
    : directory_(harness::make_temporary_directory("bench-web")), site_(site_dir), bare_(bare_dir)
{
    // Checked before the browser is started, so a missing build is reported by its path and not as
    // a page that showed no frame.
    for (const std::string& page : {site_dir + "/index.html", bare_dir + "/bare_web.html"})
        if (!std::filesystem::exists(page))
            throw std::runtime_error("there is no " + page + " (the web build makes it)");
    // Made in the body, not in the initialiser list: the handler uses mutex_, told_ and the two
    // maps, which are declared after browser_ and exist only once all the initialisers have run.
    browser_ = std::make_unique<harness::DevTools>(
        directory_ + "/profile", directory_ + "/chromium.log", std::vector<std::string>{},
        [this](const std::string& method, const nlohmann::json& params,
               const std::string& session) { on_event(method, params, session); });
}

WebPages::~WebPages()
{
    // Must come first. Left to the implicit destruction, browser_ would outlive the mutex and maps
    // its handler uses, as members go in reverse order of declaration. Its profile and log also
    // lie in the directory removed next.
    browser_.reset();
    std::error_code ignored;
    // The overload with an error code, since a file system error thrown out of a destructor would
    // end the program.
    std::filesystem::remove_all(directory_, ignored);
}

std::string WebPages::version()
{
    return browser_->call("Browser.getVersion").value("product", "?");
}

// The order matters: everything is set up on a blank page and the real address is loaded last, so
// the binding and the probe are in place before any of the page's own scripts run.
WebPages::Page WebPages::open(const std::string& url)
{
    Page page;
    page.context = browser_->call("Target.createBrowserContext")["browserContextId"];
    std::string target =
        browser_->call("Target.createTarget",
                       {{"url", "about:blank"}, {"browserContextId", page.context}})["targetId"];
    // With flatten, the session's messages share the browser's one connection and carry its id,
    // which is the key on_event files them under.
    page.session = browser_->call("Target.attachToTarget",
                                  {{"targetId", target}, {"flatten", true}})["sessionId"];
    // Without this the exceptions and console messages that on_event collects would not be sent.
    browser_->call("Runtime.enable", {}, page.session);
    browser_->call("Runtime.addBinding", {{"name", binding}}, page.session);
    browser_->call("Page.enable", {}, page.session);
    browser_->call("Page.addScriptToEvaluateOnNewDocument", {{"source", probe}}, page.session);
    // A scale factor of 1 makes a CSS pixel one device pixel, so canvas sizes do not depend on the
    // machine's display.
    browser_->call("Emulation.setDeviceMetricsOverride",
                   {{"width", viewport_width},
                    {"height", viewport_height},
                    {"deviceScaleFactor", 1},
                    {"mobile", false}},
                   page.session);
    browser_->call("Emulation.setFocusEmulationEnabled", {{"enabled", true}}, page.session);
    browser_->call("Page.navigate", {{"url", url}}, page.session);
    return page;
}

// Has to run on another thread than first_frame's caller, which is blocked until a report is
// stored here. Complaints wake nobody; they are only gathered for the message of a timeout.
void WebPages::on_event(const std::string& method, const nlohmann::json& params,
                        const std::string& session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (method == "Runtime.bindingCalled" && params.value("name", "") == binding) {
        // Parsed without exceptions: an unreadable payload is stored as a discarded value, which
        // still wakes the waiter and is turned down there by the is_object test.
        frames_[session] = nlohmann::json::parse(params.value("payload", ""), nullptr, false);
        told_.notify_all();
    } else if (method == "Runtime.exceptionThrown") {
        complaints_[session] +=
            params.value("exceptionDetails", nlohmann::json::object()).dump() + "\n";
    } else if (method == "Runtime.consoleAPICalled" && params.value("type", "") == "error") {
        // An argument passed as an object has no value of its own in the event and is noted as
        // "?".
        for (const auto& argument : params.value("args", nlohmann::json::array()))
            complaints_[session] += argument.value("value", nlohmann::json("?")).dump() + " ";
        complaints_[session] += "\n";
    }
}

// The report stays stored until close, so a second call for the same page returns the same frame
// at once.
FirstFrame WebPages::first_frame(const Page& page)
{
    nlohmann::json told;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before waiting, so a report that arrived before this call is not
        // lost. On a timeout the lock is held again, which makes reading complaints_ for the
        // message sound.
        if (!told_.wait_for(lock, harness::hang_deadline,
                            [&] { return frames_.count(page.session) > 0; }))
            throw std::runtime_error("a page showed no frame within " +
                                     std::to_string(harness::hang_deadline.count() / 1000) +
                                     " s; it said: " + complaints_[page.session]);
        told = frames_[page.session];
    }
    if (!told.is_object())
        throw std::runtime_error("the probe's report cannot be read");
    FirstFrame frame;
    // A key absent from the report falls back to zero or false; one of the wrong type throws.
    frame.ms = told.value("ms", 0.0);
    frame.html_ms = told.value("html_ms", 0.0);
    frame.wasm_ms = told.value("wasm_ms", 0.0);
    frame.context_ms = told.value("context_ms", 0.0);
    frame.clears = told.value("clears", 0);
    frame.draws = told.value("draws", 0);
    frame.width = told.value("width", 0);
    frame.height = told.value("height", 0);
    frame.depth = told.value("depth", false);
    for (const auto& path : told.value("resources", nlohmann::json::array()))
        frame.resources.push_back(path.get<std::string>());
    return frame;
}

nlohmann::json WebPages::evaluate(const Page& page, const std::string& expression)
{
    nlohmann::json reply = browser_->call(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}},
        page.session);
    // Also reached when an awaited promise is rejected.
    if (reply.contains("exceptionDetails"))
        throw std::runtime_error("a script failed in the page: " +
                                 reply["exceptionDetails"].dump());
    // A script that yields undefined has no value in the reply and gives null.
    return reply["result"].value("value", nlohmann::json());
}

// Enabled on the page as it is by then: the navigation has moved it to a
// renderer process of its site, which starts with the domain off.
void WebPages::watch_metrics(const Page& page)
{
    browser_->call("Performance.enable", {}, page.session);
}

std::map<std::string, double> WebPages::metrics(const Page& page)
{
    std::map<std::string, double> values;
    nlohmann::json reply = browser_->call("Performance.getMetrics", {}, page.session);
    for (const auto& metric : reply.value("metrics", nlohmann::json::array()))
        values[metric.value("name", "")] = metric.value("value", 0.0);
    return values;
}

void WebPages::close(const Page& page)
{
    // Called before the lock is taken, so events can still be handled while the reply is awaited;
    // whatever they stored for this session by then is erased below.
    browser_->call("Target.disposeBrowserContext", {{"browserContextId", page.context}});
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.erase(page.session);
    complaints_.erase(page.session);
}

// The result has one entry for each listed program, in the same order, whether or not it can be
// measured.
std::vector<WebProgram> survey_web_programs(WebPages& pages,
                                            const std::vector<harness::ListedProgram>& listed)
{
    std::vector<WebProgram> programs;
    for (const harness::ListedProgram& entry : listed) {
        WebProgram program;
        program.listed = entry;
        try {
            WebPages::Page page = pages.open_site(entry.name + ".html");
            FirstFrame frame = pages.first_frame(page);
            pages.close(page);
            program.width = frame.width;
            program.height = frame.height;
            program.depth = frame.depth;
            program.resources = frame.resources;
            // A frame that only clears is not the program's picture.
            if (frame.draws == 0)
                program.not_ready = "its first frame drew nothing but a clear";
        } catch (const std::exception& error) {
            // One failing page does not stop the survey; its entry keeps a canvas size of 0 by 0
            // along with the reason.
            program.not_ready = error.what();
        }
        progress(entry.name + " (web): " +
                 (program.ready() ? format("canvas %dx%d, %s depth buffer", program.width,
                                           program.height, program.depth ? "a" : "no")
                                  : "not measured: " + program.not_ready));
        programs.push_back(std::move(program));
    }
    return programs;
}

// Takes the listed window size, not the canvas size the survey found. A 500 by 400 program with a
// depth buffer and draws_triangle gives "bare_web.html?width=500&height=400&depth=24&triangle=1";
// plain clears appends nothing.
std::string bare_page(const WebProgram& program, Bare bare)
{
    return format("bare_web.html?width=%d&height=%d&depth=%d%s", program.listed.width,
                  program.listed.height, program.depth ? 24 : 0,
                  bare == Bare::draws_triangle          ? "&triangle=1"
                  : bare == Bare::enables_no_extensions ? "&extensions=0"
                                                        : "");
}

}  // namespace bench
