// The browser side. Each display is a Chromium of its own (tests run in
// parallel), each program a page of its own in it. A page's program is no
// process, so the harness starts a stand-in for it (browser_page), which
// writes the page's messages on its stderr and exits with its status: the
// page tells the display of each change through a binding, from a
// watcher that the display adds to the page before its own scripts, which
// wakes only when the page's document changes, so a page at rest still
// does nothing.
#include "browser_display.h"
#include "browser_devtools.h"
#include "browser_site.h"
#include "fail.h"
#include "process.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace harness {
namespace {

// The viewport, in CSS pixels: larger than any window a test asks for
// (2000 by 1500) with the page around it, so that a frame's corner can be
// dragged out that far.
const int viewport_width = 2600;
const int viewport_height = 2000;

// The binding the watcher calls, and the watcher: it sends the page's
// state, exit status and messages (and #status's sentence, which says why
// where a page cannot run its program) whenever they have changed.
const char* const binding = "harnessDemoChanged";
const char* const watcher = R"(
(() => {
  let told = '';
  const tell = () => {
    const demo = window.demo;
    if (!demo || typeof harnessDemoChanged !== 'function') return;
    const lines = demo.messages;
    const messages = Array.isArray(lines) ? lines.map(line => line + '\n').join('')
                                          : String(lines || '');
    const status = document.getElementById('status');
    const now = JSON.stringify({state: String(demo.state), exitStatus: demo.exitStatus,
                                messages, sentence: status ? status.textContent : ''});
    if (now !== told) {
      told = now;
      harnessDemoChanged(now);
    }
  };
  new MutationObserver(tell).observe(document, {subtree: true, childList: true,
                                                attributes: true, characterData: true});
})();
)";

// The canvas's client box in the viewport, in CSS pixels, its backing
// store's size, and the middle of the frame's corner handle (#grip);
// null where there is no canvas shown.
const char* const canvas_box = R"(
(() => {
  const canvas = document.getElementById('canvas');
  const frame = document.getElementById('frame');
  if (!canvas || !frame || canvas.offsetParent === null) return null;
  const box = canvas.getBoundingClientRect();
  const grip = document.getElementById('grip');
  const handle = grip ? grip.getBoundingClientRect() : null;
  return {left: box.left + canvas.clientLeft, top: box.top + canvas.clientTop,
          width: canvas.clientWidth, height: canvas.clientHeight,
          pixelsWide: canvas.width, pixelsHigh: canvas.height,
          hasGrip: !!handle && handle.width > 0 && handle.height > 0,
          gripX: handle ? handle.left + handle.width / 2 : 0,
          gripY: handle ? handle.top + handle.height / 2 : 0,
          state: window.demo ? String(window.demo.state) : ''};
})()
)";

struct CanvasBox {
    double left = 0;
    double top = 0;
    int width = 0;
    int height = 0;
    int pixels_wide = 0;
    int pixels_high = 0;
    bool has_grip = false;
    double grip_x = 0;
    double grip_y = 0;
    std::string state;
};

std::string decode_base64(const std::string& text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string bytes;
    int bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0)
            continue;  // padding
        bits = bits << 6 | v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += char(bits >> count & 0xff);
        }
    }
    return bytes;
}

// A PNG's pixels, top row first, as an Image (whose rows count up).
Image decode_png(const std::string& bytes)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        fail("the browser gave a picture that is no PNG");
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        fail("the browser gave a PNG that cannot be read: " + std::string(image.message));
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return Image(int(image.width), int(image.height), std::move(pixels));
}

// The page a program's path names: its base name, less .html or .js.
std::string page_name(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    for (const std::string suffix : {".html", ".js"})
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.erase(name.size() - suffix.size());
    return name;
}

// The word at index of a process's command line, empty if it has none.
std::string command_word(int pid, size_t index)
{
    std::string line;
    try {
        line = read_file("/proc/" + std::to_string(pid) + "/cmdline");
    } catch (...) {
        return "";
    }
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = line.find('\0', start);
        if (start == std::string::npos)
            return "";
        ++start;
    }
    return line.substr(start, line.find('\0', start) - start);
}

// One program's page, and the stand-in's way in (none for a page opened
// with no program stood in for it).
struct Page {
    std::string name;
    std::string url;
    std::string context;
    std::string target;
    std::string session;
    std::string fifo_path;
    int fifo = -1;
    size_t messages_told = 0;  // how much of its messages went to the stand-in
    bool ended = false;
    int stand_in_pid = 0;  // once its window has been found
    bool closed = false;
};

class BrowserDisplay : public Display {
public:
    BrowserDisplay(Gl gl, int scale, std::string site_dir, PageUrls urls);
    ~BrowserDisplay() override { stop(); }

    Environment environment() const override { return {}; }
    void stop() override;
    std::optional<std::vector<std::string>> stand_in(const std::string& path,
                                                     const std::vector<std::string>& args) override;
    WindowId find_window(const std::string& title, int pid) override;
    Image grab(WindowId window) override;
    Point client_origin(WindowId window) override;
    std::optional<FrameBufferFormat> frame_buffer_format(WindowId window) override;
    std::vector<FrameBufferFormat> offered_frame_buffer_formats() override;
    void move_to(WindowId window, int x, int y) override;
    void press(Button button) override { click_event("mousePressed", button); }
    void release(Button button) override { click_event("mouseReleased", button); }
    void key_escape(WindowId window) override;
    void close_box(WindowId) override { fail(reasons(limits(), Needs::close_box)); }
    void resize(WindowId window, int width, int height) override;
    void set_iconic(WindowId, bool) override { fail(reasons(limits(), Needs::minimising)); }
    void destroy_window(WindowId) override { fail(reasons(limits(), Needs::destroying_window)); }
    Limits limits() const override;
    void sync_with(WindowId window, const std::function<bool()>& still_running) override;
    std::optional<double> program_cpu_seconds(WindowId window) override;

    std::string evaluate_on_page(const std::string& name, const std::string& expression);

private:
    std::unique_ptr<Page> new_page(const std::string& name);
    const Page& open_page(std::unique_ptr<Page> page);
    std::string page_url(const std::string& name) const;
    Page& page(WindowId window);
    nlohmann::json evaluate(const Page& page, const std::string& expression,
                            bool await_promise = false);
    CanvasBox box_of(const Page& page);
    void mouse_event(const std::string& type, double x, double y, const std::string& button);
    void click_event(const std::string& type, Button button);
    void on_event(const std::string& method, const nlohmann::json& params,
                  const std::string& session);
    void tell(Page& page, const nlohmann::json& demo);
    void close_abandoned_pages();
    void start_browser();

    Gl gl_;
    int scale_;
    std::string site_dir_;
    PageUrls urls_;
    std::string directory_;  // the display's own: the profile, the log, the stand-ins' FIFOs
    std::unique_ptr<SiteServer> site_;
    std::unique_ptr<DevTools> browser_;

    std::mutex pages_mutex_;  // the reader's thread tells pages too
    std::vector<std::unique_ptr<Page>> pages_;

    // The mouse: which page it is on, where (CSS pixels), which buttons
    // are down (DevTools' mask: 1 left, 2 right, 4 middle).
    std::string pointer_session_;
    double pointer_x_ = 0;
    double pointer_y_ = 0;
    int buttons_ = 0;
};

BrowserDisplay::BrowserDisplay(Gl gl, int scale, std::string site_dir, PageUrls urls)
    : gl_(gl), scale_(scale), site_dir_(std::move(site_dir)), urls_(urls)
{
    struct stat info = {};
    if (stat((site_dir_ + "/index.html").c_str(), &info) != 0)
        fail("there is no web site at " + site_dir_ + " (the web build makes it)");
    directory_ = make_temporary_directory("harness-browser");
    try {
        start_browser();
    } catch (...) {
        stop();
        throw;
    }
}

void BrowserDisplay::start_browser()
{
    if (urls_ == PageUrls::served)
        site_ = std::make_unique<SiteServer>(site_dir_);
    // A scaled screen is the browser's own: DevTools' emulated scale
    // (Emulation.setDeviceMetricsOverride's deviceScaleFactor) sets the
    // device pixel ratio but leaves a ResizeObserver's device-pixel box at
    // the CSS size, which a page that sizes its backing store from it
    // would take for the truth.
    std::vector<std::string> flags = {"--force-device-scale-factor=" + std::to_string(scale_)};
    // Without OpenGL: a browser that offers pages no WebGL.
    if (gl_ == Gl::missing)
        flags.push_back("--disable-3d-apis");
    browser_ = std::make_unique<DevTools>(
        directory_ + "/profile", directory_ + "/chromium.log", flags,
        [this](const std::string& method, const nlohmann::json& params,
               const std::string& session) { on_event(method, params, session); });
    browser_->call("Target.setDiscoverTargets", {{"discover", false}});
}

void BrowserDisplay::stop()
{
    browser_.reset();
    site_.reset();
    std::lock_guard<std::mutex> lock(pages_mutex_);
    for (auto& page : pages_) {
        if (page->fifo < 0)
            continue;
        close(page->fifo);  // a stand-in still waiting ends, saying so
        page->fifo = -1;
        unlink(page->fifo_path.c_str());
    }
    std::error_code ignored;
    if (!directory_.empty())
        std::filesystem::remove_all(directory_, ignored);
    directory_.clear();
}

std::optional<std::vector<std::string>> BrowserDisplay::stand_in(
    const std::string& path, const std::vector<std::string>& args)
{
    const std::string name = page_name(path);
    if (!args.empty())
        fail(
            "a page's program is started as its page, with no arguments and through no "
            "shell, but " +
            name + " was given arguments");
    auto page = new_page(name);
    page->fifo_path = directory_ + "/page-" + std::to_string(pages_.size() + 1);
    // Opened for reading and writing, so that what is written waits for
    // the stand-in, however late it opens its end; and without blocking, so
    // that a stand-in gone or far behind cannot hold up the browser's
    // reader, which writes it.
    if (mkfifo(page->fifo_path.c_str(), 0600) != 0 ||
        (page->fifo = open(page->fifo_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0)
        fail("cannot make the stand-in's FIFO " + page->fifo_path);
    const Page& opened = open_page(std::move(page));
    return std::vector<std::string>{BROWSER_PAGE_PATH, opened.fifo_path, opened.url};
}

std::string BrowserDisplay::page_url(const std::string& name) const
{
    if (urls_ == PageUrls::files)
        return "file://" + std::filesystem::absolute(site_dir_ + "/" + name + ".html").string();
    return site_->url(name + ".html");
}

// A page of the site's, not yet opened; pages whose programs have gone
// are closed first.
std::unique_ptr<Page> BrowserDisplay::new_page(const std::string& name)
{
    if (!std::ifstream(site_dir_ + "/" + name + ".html"))
        fail("the site at " + site_dir_ + " has no page " + name + ".html");
    if (!browser_)
        fail("the browser has been stopped");
    close_abandoned_pages();
    auto page = std::make_unique<Page>();
    page->name = name;
    page->url = page_url(name);
    return page;
}

// Opens the page in a tab of its own, the watcher on it.
const Page& BrowserDisplay::open_page(std::unique_ptr<Page> page)
{
    // A browser context of its own gives the page a renderer process of
    // its own, whose task time is the page's alone.
    page->context = browser_->call("Target.createBrowserContext")["browserContextId"];
    page->target =
        browser_->call("Target.createTarget",
                       {{"url", "about:blank"}, {"browserContextId", page->context}})["targetId"];
    page->session = browser_->call("Target.attachToTarget",
                                   {{"targetId", page->target}, {"flatten", true}})["sessionId"];
    const Page& opened = *page;
    const std::string& session = page->session;
    {
        std::lock_guard<std::mutex> lock(pages_mutex_);
        pages_.push_back(std::move(page));
    }
    // The binding needs the runtime's events, the watcher the page's; the
    // inspector's say when the page crashes.
    browser_->call("Runtime.enable", {}, session);
    browser_->call("Page.enable", {}, session);
    browser_->call("Inspector.enable", {}, session);
    browser_->call("Runtime.addBinding", {{"name", binding}}, session);
    browser_->call("Page.addScriptToEvaluateOnNewDocument", {{"source", watcher}}, session);
    browser_->call("Emulation.setDeviceMetricsOverride",
                   {{"width", viewport_width},
                    {"height", viewport_height},
                    {"deviceScaleFactor", 0},  // the screen's
                    {"mobile", false}},
                   session);
    // Each page is focused, as if it were the one window in front.
    browser_->call("Emulation.setFocusEmulationEnabled", {{"enabled", true}}, session);
    browser_->call("Performance.enable", {}, session);
    browser_->call("Page.navigate", {{"url", opened.url}}, session);
    return opened;
}

// Page.navigate has answered once the page's document has taken the
// page's place; the expression waits for the rest of the page (its
// pictures, its scripts).
std::string BrowserDisplay::evaluate_on_page(const std::string& name, const std::string& expression)
{
    const Page* shown = nullptr;
    {
        std::lock_guard<std::mutex> lock(pages_mutex_);
        for (auto page = pages_.rbegin(); page != pages_.rend() && !shown; ++page)
            if ((*page)->name == name)
                shown = page->get();
    }
    if (shown && shown->closed)
        fail("the page " + name + ".html was closed when the display's next program started");
    if (!shown)
        shown = &open_page(new_page(name));
    return evaluate(
               *shown,
               "(async () => {\n"
               "  if (document.readyState !== 'complete')\n"
               "    await new Promise(loaded => addEventListener('load', loaded, {once: true}));\n"
               "  return (" +
                   expression + ");\n})()",
               true)
        .dump();
}

// A page whose stand-in has gone (its Program has ended it) is closed, so
// that what it still does takes no share of the machine from the pages
// after it.
void BrowserDisplay::close_abandoned_pages()
{
    std::lock_guard<std::mutex> lock(pages_mutex_);
    for (auto& page : pages_) {
        if (page->closed || page->stand_in_pid <= 0 ||
            !(kill(page->stand_in_pid, 0) != 0 && errno == ESRCH))
            continue;
        browser_->post("Target.disposeBrowserContext", {{"browserContextId", page->context}});
        page->closed = true;
    }
}

void BrowserDisplay::on_event(const std::string& method, const nlohmann::json& params,
                              const std::string& session)
{
    std::lock_guard<std::mutex> lock(pages_mutex_);
    for (auto& page : pages_) {
        if (page->session != session || page->fifo < 0 || page->ended)
            continue;
        if (method == "Runtime.bindingCalled" && params.value("name", "") == binding) {
            nlohmann::json demo =
                nlohmann::json::parse(params.value("payload", ""), nullptr, false);
            if (demo.is_object())
                tell(*page, demo);
        } else if (method == "Inspector.targetCrashed") {
            tell(*page, {{"state", "failed"},
                         {"messages", ""},
                         {"sentence", page->name + ": the browser's page crashed"}});
        }
    }
}

// Passes what is new on to the stand-in: the messages, and once the page
// has ended, its exit status (1 where it failed, with #status's sentence
// where there are no messages to say why).
void BrowserDisplay::tell(Page& page, const nlohmann::json& demo)
{
    auto write_record = [&](const std::string& record) {
        if (write(page.fifo, record.data(), record.size()) != ssize_t(record.size()))
            page.ended = true;  // the stand-in is gone, or far behind
    };
    std::string messages = demo.value("messages", "");
    const std::string state = demo.value("state", "");
    if (state == "failed" && messages.empty())
        messages = demo.value("sentence", "") + "\n";
    if (messages.size() > page.messages_told) {
        write_record("m " + std::to_string(messages.size() - page.messages_told) + "\n" +
                     messages.substr(page.messages_told));
        page.messages_told = messages.size();
    }
    if (state == "ended" || state == "failed") {
        const nlohmann::json& status = demo.contains("exitStatus") ? demo["exitStatus"] : nullptr;
        const int exit_status = state == "ended" && status.is_number() ? status.get<int>() : 1;
        write_record("x " + std::to_string(exit_status) + "\n");
        page.ended = true;
    }
}

Page& BrowserDisplay::page(WindowId window)
{
    std::lock_guard<std::mutex> lock(pages_mutex_);
    if (window == 0 || window > pages_.size())
        fail("no such window");
    return *pages_[window - 1];
}

nlohmann::json BrowserDisplay::evaluate(const Page& page, const std::string& expression,
                                        bool await_promise)
{
    if (!browser_)
        fail("the browser has been stopped");
    nlohmann::json reply = browser_->call(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", await_promise}},
        page.session);
    if (reply.contains("exceptionDetails"))
        fail("a script in " + page.name +
             ".html failed: " + reply["exceptionDetails"].value("text", "") + " " +
             reply["exceptionDetails"]
                 .value("exception", nlohmann::json::object())
                 .value("description", ""));
    return reply["result"].value("value", nlohmann::json());
}

CanvasBox BrowserDisplay::box_of(const Page& page)
{
    nlohmann::json box = evaluate(page, canvas_box);
    if (!box.is_object())
        return {};
    return {box.value("left", 0.0),      box.value("top", 0.0),      box.value("width", 0),
            box.value("height", 0),      box.value("pixelsWide", 0), box.value("pixelsHigh", 0),
            box.value("hasGrip", false), box.value("gripX", 0.0),    box.value("gripY", 0.0),
            box.value("state", "")};
}

// The page's heading holds the title exactly, blanks and all.
WindowId BrowserDisplay::find_window(const std::string& title, int pid)
{
    const std::string fifo_path = command_word(pid, 1);
    WindowId window = 0;
    {
        std::lock_guard<std::mutex> lock(pages_mutex_);
        for (size_t i = 0; i < pages_.size(); ++i)
            if (!fifo_path.empty() && pages_[i]->fifo_path == fifo_path)
                window = i + 1;
    }
    if (!window)
        return 0;
    page(window).stand_in_pid = pid;
    const std::string heading = nlohmann::json(title).dump();
    nlohmann::json titled = evaluate(
        page(window),
        "(() => { const h = document.getElementById('title'); return !!h && h.textContent === " +
            heading + "; })()");
    if (!titled.is_boolean() || !titled.get<bool>())
        return 0;
    return grab(window).empty() ? 0 : window;
}

// The canvas's backing store, as the page reads it back (its drawing
// buffer is preserved): the program's own pixels at the device pixel
// ratio, with nothing of the page drawn over them.
Image BrowserDisplay::grab(WindowId window)
{
    const Page& shown = page(window);
    nlohmann::json url = evaluate(shown, R"(
(() => {
  const canvas = document.getElementById('canvas');
  const state = window.demo ? String(window.demo.state) : '';
  if (!canvas || canvas.offsetParent === null || !canvas.width || !canvas.height ||
      (state !== 'running' && state !== 'ended')) return '';
  return canvas.toDataURL('image/png');
})()
)");
    const std::string text = url.is_string() ? url.get<std::string>() : "";
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return {};
    return decode_png(decode_base64(text.substr(comma + 1)));
}

Point BrowserDisplay::client_origin(WindowId window)
{
    CanvasBox box = box_of(page(window));
    return {int(std::lround(box.left)), int(std::lround(box.top))};
}

// What the page's WebGL context has (the page's script asking for the
// canvas's context again gets the same one). A WebGL drawing buffer is
// shown as a swap of buffers is.
std::optional<FrameBufferFormat> BrowserDisplay::frame_buffer_format(WindowId window)
{
    nlohmann::json bits = evaluate(page(window), R"(
(() => {
  const canvas = document.getElementById('canvas');
  const gl = canvas && canvas.getContext('webgl2');
  if (!gl) return null;
  return [gl.getParameter(gl.DEPTH_BITS), gl.getParameter(gl.ALPHA_BITS),
          gl.getParameter(gl.STENCIL_BITS)];
})()
)");
    if (!bits.is_array())
        return {};
    return FrameBufferFormat{true, true, bits[0].get<int>(), bits[1].get<int>(), bits[2].get<int>(),
                             0};
}

// WebGL's drawing buffers: a depth buffer of 24 bits or none, with or
// without alpha and stencil.
std::vector<FrameBufferFormat> BrowserDisplay::offered_frame_buffer_formats()
{
    std::vector<FrameBufferFormat> formats;
    for (int depth : {0, 24})
        for (int alpha : {0, 8})
            for (int stencil : {0, 8})
                formats.push_back({true, true, depth, alpha, stencil, 0});
    return formats;
}

void BrowserDisplay::mouse_event(const std::string& type, double x, double y,
                                 const std::string& button)
{
    pointer_x_ = x;
    pointer_y_ = y;
    browser_->call("Input.dispatchMouseEvent",
                   {{"type", type},
                    {"x", x},
                    {"y", y},
                    {"button", button},
                    {"buttons", buttons_},
                    {"clickCount", button == "none" ? 0 : 1}},
                   pointer_session_);
}

// A mouse event's position is in whole CSS pixels of the viewport, and the
// canvas may lie at a fraction of one: the pointer goes to the first whole
// viewport position inside the canvas's CSS pixel, which at a ratio of 2
// may be the corner of either backing-store pixel of its first row or
// column there.
void BrowserDisplay::move_to(WindowId window, int x, int y)
{
    const Page& on = page(window);
    CanvasBox box = box_of(on);
    pointer_session_ = on.session;
    mouse_event("mouseMoved", std::ceil(box.left + x), std::ceil(box.top + y), "none");
}

void BrowserDisplay::click_event(const std::string& type, Button button)
{
    if (pointer_session_.empty())
        fail("the pointer is on no page yet");
    const char* name = button == Button::left     ? "left"
                       : button == Button::middle ? "middle"
                                                  : "right";
    const int mask = button == Button::left ? 1 : button == Button::middle ? 4 : 2;
    buttons_ = type == "mousePressed" ? buttons_ | mask : buttons_ & ~mask;
    mouse_event(type, pointer_x_, pointer_y_, name);
}

// The key goes where the page's focus is (the canvas, from the start).
void BrowserDisplay::key_escape(WindowId window)
{
    const Page& on = page(window);
    for (const char* type : {"rawKeyDown", "keyUp"})
        browser_->call("Input.dispatchKeyEvent",
                       {{"type", type},
                        {"key", "Escape"},
                        {"code", "Escape"},
                        {"windowsVirtualKeyCode", 27},
                        {"nativeVirtualKeyCode", 27}},
                       on.session);
}

// As a user does: the frame's corner handle (#grip) dragged with the left
// button, by what the canvas lacks of the size, in a few steps. The frame
// takes its new size as the drag goes, so a size it did not take is known
// at once; then the program gets its backing store at the new size.
void BrowserDisplay::resize(WindowId window, int width, int height)
{
    const Page& on = page(window);
    CanvasBox box = box_of(on);
    if (!box.width)
        fail("the window is not shown");
    if (!box.has_grip)
        fail("the page " + on.name + ".html has no corner handle (#grip) to resize its frame by");
    pointer_session_ = on.session;
    const double corner_x = box.grip_x;
    const double corner_y = box.grip_y;
    const double dx = width - box.width;
    const double dy = height - box.height;
    mouse_event("mouseMoved", corner_x, corner_y, "none");
    buttons_ |= 1;
    mouse_event("mousePressed", corner_x, corner_y, "left");
    // One move to the new corner: the page follows each move at once, and
    // every event is a round trip, which a storm of resizes makes many.
    mouse_event("mouseMoved", corner_x + dx, corner_y + dy, "left");
    buttons_ &= ~1;
    mouse_event("mouseReleased", pointer_x_, pointer_y_, "left");
    auto size = [](int w, int h) { return std::to_string(w) + " by " + std::to_string(h); };
    box = box_of(on);
    if (box.width != width || box.height != height)
        fail("dragging the frame's corner left the canvas " + size(box.width, box.height) +
             " CSS pixels, not " + size(width, height));
    auto end = Clock::now() + hang_deadline;
    while (box.pixels_wide != width * scale_ || box.pixels_high != height * scale_) {
        if (Clock::now() >= end)
            fail("the canvas's backing store stayed " + size(box.pixels_wide, box.pixels_high) +
                 " after its resize to " + size(width, height) + " CSS pixels");
        pause_briefly();
        box = box_of(on);
    }
}

Limits BrowserDisplay::limits() const
{
    return {
        {Needs::close_box, "a page has no close box: closing its tab ends no program"},
        {Needs::closed_descriptors, "a page's program has no standard descriptors to close"},
        {Needs::losing_display,
         "a page's program has no connection to a display to lose: when the browser goes, the "
         "page goes with it"},
        {Needs::minimising, "a page has no minimised state"},
        {Needs::destroying_window,
         "no other client can destroy a page's canvas, and the browser refuses no requests with "
         "errors as an X server does"},
        {Needs::front_buffer,
         "a browser shows a WebGL canvas only once the task that drew it has ended"},
        {Needs::fine_subpixel_precision,
         "WebGL on SwiftShader places vertices to a sixteenth of a pixel (4 subpixel bits, the "
         "least GL allows), which moves edges and the colours interpolated across thin "
         "triangles by more than a step"},
        {Needs::resizing_held_program,
         "a page's program held inside a callback holds the page's one thread, so its frame takes "
         "no resize"},
    };
}

// The page's program does its work in tasks and animation frames: once a
// few frames have passed, and the task after them, it has handled what was
// sent before and drawn what that asked for. (A ResizeObserver's callback,
// which runs after a frame's animation callbacks, asks for the next.)
void BrowserDisplay::sync_with(WindowId window, const std::function<bool()>&)
{
    evaluate(page(window), R"(
new Promise(done => {
  let frames = 3;
  const next = () => frames-- ? requestAnimationFrame(next) : setTimeout(done, 0);
  next();
})
)",
             true);
}

// The time the page's main thread spent running its scripts, the
// program's among them (its WebAssembly, its animation frames, its
// handlers), as the browser counts it; not the stand-in's. Not the
// thread's whole task time, which also counts the browser's own
// housekeeping and the harness's questions to the page: about 1% of a core
// on a busy machine, with no script of the page running.
std::optional<double> BrowserDisplay::program_cpu_seconds(WindowId window)
{
    nlohmann::json metrics =
        browser_->call("Performance.getMetrics", {}, page(window).session)["metrics"];
    for (const auto& metric : metrics)
        if (metric.value("name", "") == "ScriptDuration")
            return metric.value("value", 0.0);
    fail("the browser reports no script time");
}

}  // namespace

Environment browser_environment(const std::string& display_name)
{
    return {{"DISPLAY", display_name}, {"WAYLAND_DISPLAY", ""}};
}

std::unique_ptr<Display> start_browser_display(Gl gl, int scale, const std::string& site_dir,
                                               PageUrls urls)
{
    return std::make_unique<BrowserDisplay>(gl, scale, site_dir.empty() ? WEB_SITE_DIR : site_dir,
                                            urls);
}

std::string evaluate_on_page(Display& display, const std::string& name,
                             const std::string& expression)
{
    auto* browser = dynamic_cast<BrowserDisplay*>(&display);
    if (!browser)
        fail("only the browser display has pages to evaluate scripts on");
    return browser->evaluate_on_page(name, expression);
}

}  // namespace harness
