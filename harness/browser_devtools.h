// A private headless Chromium, driven over its DevTools protocol on a pipe
// (--remote-debugging-pipe: commands on its descriptor 3, replies and events
// on its descriptor 4, each message JSON ended by a NUL byte), so the
// harness needs no WebSocket or HTTP client to talk to it.
#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace harness {

class DevTools {
public:
    // Called on the reader's thread with each event's method, params and
    // session ("" for the browser's own); it must send no command that
    // waits for its reply (post() is fine).
    using EventHandler =
        std::function<void(const std::string&, const nlohmann::json&, const std::string&)>;

    // Starts Chromium headless on SwiftShader with a profile of its own in
    // profile_dir, and these extra flags. Its messages go to log_path.
    DevTools(const std::string& profile_dir, const std::string& log_path,
             const std::vector<std::string>& flags, EventHandler on_event);
    ~DevTools() { stop(); }
    DevTools(const DevTools&) = delete;
    DevTools& operator=(const DevTools&) = delete;

    // Ends the browser at once.
    void stop();

    // Sends a command (to a page's session, or to the browser for "") and
    // returns its result; fails with the browser's error, or if no reply
    // comes before the hang deadline or the browser has gone.
    nlohmann::json call(const std::string& method, const nlohmann::json& params = {},
                        const std::string& session = "");
    // Sends a command whose reply nobody waits for.
    void post(const std::string& method, const nlohmann::json& params = {},
              const std::string& session = "");

private:
    int send(const std::string& method, const nlohmann::json& params, const std::string& session);
    void read_messages();
    void take(const std::string& text);
    std::string gone() const;

    int pid_ = -1;
    int commands_ = -1;  // the browser's descriptor 3, our end
    int replies_ = -1;   // the browser's descriptor 4, our end
    std::string log_path_;
    EventHandler on_event_;
    std::thread reader_;

    std::mutex mutex_;  // guards what follows, and the writes to commands_
    std::condition_variable replied_;
    int last_id_ = 0;
    std::map<int, nlohmann::json> replies_by_id_;
    std::set<int> unawaited_;  // post()'s, whose replies are dropped
    bool ended_ = false;
};

}  // namespace harness
