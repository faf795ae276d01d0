/*
 * Answers HTTP requests for the files of one directory from a single background thread. The
 * constructor opens a loopback socket and a pipe, then starts the thread, which waits on both. A
 * connection is read to the end of its request head, answered with a file or an error, and closed.
 * A byte the destructor writes into the pipe ends the loop. The root and the descriptors are set
 * before the thread starts, so it reads them without a lock.
 */
#include "browser_site.h"
#include "fail.h"
#include "process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace harness {
namespace {

const char* content_type(const std::string& path)
{
    const struct {
        const char* suffix;
        const char* type;
    } types[] = {{".html", "text/html; charset=utf-8"},
                 {".js", "text/javascript"},
                 {".wasm", "application/wasm"},
                 {".css", "text/css"},
                 {".png", "image/png"},
                 {".svg", "image/svg+xml"},
                 {".json", "application/json"}};
    for (const auto& known : types) {
        const std::string suffix = known.suffix;
        // The length test keeps the subtraction from wrapping on a path shorter than the suffix;
        // for "/a.js" and ".js" the comparison starts at 5 - 3 = 2.
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return known.type;
    }
    return "application/octet-stream";
}

// The request's head, up to its blank line; empty if the browser closed
// the connection first.
std::string read_head(int fd)
{
    std::string head;
    char chunk[4096];
    // The whole head is searched after each read, as the blank line may be split between two
    // chunks. The size is tested before a read, so the head can pass 65536 by almost one chunk.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return "";
        head.append(chunk, size_t(got));
    }
    return head;
}

}  // namespace

SiteServer::SiteServer(std::string root) : root_(std::move(root))
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // a free one
    socklen_t length = sizeof address;
    // The order matters: bind picks the port, and getsockname then writes it over the 0 in
    // address, from which port_ is taken.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(stop_, O_CLOEXEC) != 0)
        fail("cannot serve the site on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

SiteServer::~SiteServer()
{
    // The thread is joined before the descriptors it polls are closed. A std::thread destroyed
    // while joinable would terminate the process, hence the detach.
    if (thread_.joinable()) {
        if (write(stop_[1], "x", 1) == 1)
            thread_.join();
        else
            thread_.detach();
    }
    for (int fd : {listener_, stop_[0], stop_[1]})
        if (fd >= 0)
            close(fd);
}

std::string SiteServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

// One connection at a time, each closed after its answer: the pages are
// few and small, and the browser opens as many connections as it needs.
void SiteServer::serve()
{
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        // The pipe is looked at first, so connections still waiting do not delay the stop.
        if (waits[1].revents)
            return;
        if (!(waits[0].revents & POLLIN))
            continue;
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer(connection);
        close(connection);
    }
}

void SiteServer::answer(int connection)
{
    std::istringstream request(read_head(connection));
    std::string method;
    std::string target;
    request >> method >> target;
    // "/a.html?x=1" gives "/a.html"; with neither mark the search returns npos and the target is
    // kept whole.
    std::string path = target.substr(0, target.find_first_of("?#"));
    auto reply = [&](const std::string& status, const std::string& type, const std::string& body) {
        // A HEAD reply still carries the length of the body it leaves out.
        send_all(connection, "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                                 "\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
                                 (method == "HEAD" ? "" : body));
    };
    if (method != "GET" && method != "HEAD") {
        reply("405 Method Not Allowed", "text/plain", "GET only\n");
        return;
    }
    if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) {
        reply("404 Not Found", "text/plain", "not found\n");
        return;
    }
    if (path.back() == '/')
        path += "index.html";
    std::ifstream file(root_ + path, std::ios::binary);
    std::ostringstream body;
    if (!file || !(body << file.rdbuf())) {
        reply("404 Not Found", "text/plain", "not found\n");
        return;
    }
    reply("200 OK", content_type(path), body.str());
}

}  // namespace harness
