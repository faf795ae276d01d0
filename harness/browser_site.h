// The site's files served over HTTP on 127.0.0.1, at a free port, by a
// thread of the harness's own: pages cannot run their programs from file://
// URLs, and no other address is opened.
#pragma once

#include <string>
#include <thread>

namespace harness {

class SiteServer {
public:
    // Serves the files under root (GET and HEAD, nothing else).
    explicit SiteServer(std::string root);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // "http://127.0.0.1:PORT/" + path.
    std::string url(const std::string& path) const;

private:
    void serve();
    void answer(int connection);

    std::string root_;
    int listener_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace harness
