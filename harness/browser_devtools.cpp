#include "browser_devtools.h"
#include "fail.h"
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace harness {
namespace {

// The last lines of the browser's log, for a failure.
std::string tail_of(const std::string& path)
{
    std::string text;
    try {
        text = read_file(path);
    } catch (...) {
        return "";
    }
    const size_t most = 600;
    return text.size() > most ? "..." + text.substr(text.size() - most) : text;
}

// Ends the browser, then whatever of its helpers is left in its group, and
// returns once they have all gone (until then they may still write to the
// profile, which is removed after).
void end_group(int pid)
{
    end_process(pid, milliseconds(2000));
    kill(-pid, SIGKILL);
    auto end = Clock::now() + hang_deadline;
    while (kill(-pid, 0) == 0 && Clock::now() < end)
        std::this_thread::sleep_for(milliseconds(10));  // never throws, as pause_briefly may
}

}  // namespace

DevTools::DevTools(const std::string& profile_dir, const std::string& log_path,
                   const std::vector<std::string>& flags, EventHandler on_event)
    : log_path_(log_path), on_event_(std::move(on_event))
{
    // A socket rather than two pipes on the browser's descriptors 3 and 4,
    // so that a write to a browser that has gone fails (send_all) instead of
    // ending the harness by SIGPIPE.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        fail("cannot make the browser's DevTools connection");
    // Running as root (in a container) needs --no-sandbox; the pages it
    // opens are the build's own.
    std::vector<std::string> words = {"chromium",
                                      "--headless",
                                      "--no-sandbox",
                                      "--remote-debugging-pipe",
                                      "--enable-unsafe-swiftshader",
                                      "--use-gl=angle",
                                      "--use-angle=swiftshader",
                                      "--no-first-run",
                                      "--no-default-browser-check",
                                      "--disable-background-networking",
                                      "--disable-breakpad",
                                      "--disable-crash-reporter",
                                      "--user-data-dir=" + profile_dir};
    words.insert(words.end(), flags.begin(), flags.end());
    words.push_back("about:blank");
    std::vector<char*> argv = argv_of(words);
    const int parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        end_with_parent(parent);
        setpgid(0, 0);  // a group of its own with its helpers, to end together
        int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        dup2(ends[1], 3);  // both without close-on-exec
        dup2(ends[1], 4);
        for (int fd = 5; fd < 1024; ++fd)
            close(fd);
        execvp(argv[0], argv.data());
        dprintf(2, "cannot run chromium: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(ends[1]);
    commands_ = replies_ = ends[0];
    if (pid_ < 0)
        fail("cannot start chromium");
    reader_ = std::thread([this] { read_messages(); });
}

// Shutting the socket down ends the reader (it reads the end) and tells
// the browser to go.
void DevTools::stop()
{
    if (commands_ >= 0)
        shutdown(commands_, SHUT_RDWR);
    if (reader_.joinable())
        reader_.join();
    if (pid_ > 0)
        end_group(pid_);
    pid_ = -1;
    if (commands_ >= 0)
        close(commands_);
    commands_ = replies_ = -1;
}

std::string DevTools::gone() const
{
    return "the browser has gone; its log ends: " + tail_of(log_path_);
}

void DevTools::read_messages()
{
    std::string buffer;
    char chunk[65536];
    for (;;) {
        ssize_t got = read(replies_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        buffer.append(chunk, size_t(got));
        size_t start = 0;
        for (size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1)
            take(buffer.substr(start, end - start));
        buffer.erase(0, start);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    replied_.notify_all();
}

void DevTools::take(const std::string& text)
{
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded())
        return;
    if (message.contains("id") && message["id"].is_number_integer()) {
        const int id = message["id"].get<int>();
        std::lock_guard<std::mutex> lock(mutex_);
        if (unawaited_.erase(id))
            return;
        replies_by_id_[id] = std::move(message);
        replied_.notify_all();
    } else if (on_event_) {
        on_event_(message.value("method", ""), message.value("params", nlohmann::json::object()),
                  message.value("sessionId", ""));
    }
}

int DevTools::send(const std::string& method, const nlohmann::json& params,
                   const std::string& session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_)
        fail(gone());
    const int id = ++last_id_;
    nlohmann::json message = {{"id", id},
                              {"method", method},
                              {"params", params.is_null() ? nlohmann::json::object() : params}};
    if (!session.empty())
        message["sessionId"] = session;
    send_all(commands_, message.dump() + '\0');
    return id;
}

void DevTools::post(const std::string& method, const nlohmann::json& params,
                    const std::string& session)
{
    const int id = send(method, params, session);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!replies_by_id_.erase(id))
        unawaited_.insert(id);
}

nlohmann::json DevTools::call(const std::string& method, const nlohmann::json& params,
                              const std::string& session)
{
    const int id = send(method, params, session);
    std::unique_lock<std::mutex> lock(mutex_);
    auto end = Clock::now() + hang_deadline;
    while (!replies_by_id_.count(id)) {
        if (ended_)
            fail(method + ": " + gone());
        if (replied_.wait_until(lock, end) == std::cv_status::timeout && !replies_by_id_.count(id))
            fail("the browser did not answer " + method);
    }
    nlohmann::json reply = std::move(replies_by_id_[id]);
    replies_by_id_.erase(id);
    if (reply.contains("error"))
        fail(method + " failed: " + reply["error"].value("message", reply["error"].dump()));
    return reply.value("result", nlohmann::json::object());
}

}  // namespace harness
