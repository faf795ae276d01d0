/*
 * Measures a process's reading backlog from the other ends of its Unix sockets, since the kernel
 * charges unread data to the writer's send buffer. Each socket found among the process's
 * descriptors takes two lookups over one netlink connection: its own inode gives the peer's, and
 * the peer's entry gives the bytes still charged there. The sum goes back to the caller.
 */
#include "wayland_socket_backlog.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace harness {
namespace {

struct SocketFacts {
    uint32_t peer = 0;           // the inode of the socket at the other end
    uint32_t send_buffered = 0;  // its unread writes, with their overhead
};

// One question to the kernel's socket diagnostics about the Unix socket
// with this inode; false if it has no answer.
bool ask(int netlink, uint32_t inode, SocketFacts& facts)
{
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message = {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_UNIX;
    message.request.udiag_states = ~0u;
    message.request.udiag_ino = inode;
    message.request.udiag_show = UDIAG_SHOW_PEER | UDIAG_SHOW_RQLEN;
    message.request.udiag_cookie[0] = message.request.udiag_cookie[1] = ~0u;  // any
    if (send(netlink, &message, sizeof message, 0) != ssize_t(sizeof message))
        return false;
    alignas(nlmsghdr) char reply[4096];
    ssize_t length = recv(netlink, reply, sizeof reply, 0);
    auto* header = reinterpret_cast<nlmsghdr*>(reply);
    // A refusal, as for an inode that is no Unix socket, comes as a message of another type and
    // ends here.
    if (length <= 0 || !NLMSG_OK(header, size_t(length)) ||
        header->nlmsg_type != SOCK_DIAG_BY_FAMILY)
        return false;
    auto* found = static_cast<unix_diag_msg*>(NLMSG_DATA(header));
    // What remains after the header and the fixed part is attributes: a 52-byte message leaves 52
    // - 32 = 20, room for the peer (8) and the queue lengths (12).
    int attributes_length = int(header->nlmsg_len - NLMSG_LENGTH(sizeof *found));
    for (auto* attribute = reinterpret_cast<rtattr*>(found + 1);
         RTA_OK(attribute, attributes_length); attribute = RTA_NEXT(attribute, attributes_length)) {
        if (attribute->rta_type == UNIX_DIAG_PEER)
            facts.peer = *static_cast<uint32_t*>(RTA_DATA(attribute));
        if (attribute->rta_type == UNIX_DIAG_RQLEN)
            facts.send_buffered = static_cast<unix_diag_rqlen*>(RTA_DATA(attribute))->udiag_wqueue;
    }
    return true;
}

}  // namespace

size_t unread_by(int pid)
{
    int netlink = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink < 0)
        return 0;
    size_t unread = 0;
    // With the error code, a process that is gone gives an empty listing, so 0, not an exception.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::string target = std::filesystem::read_symlink(entry.path(), error);
        if (error || target.rfind("socket:[", 0) != 0)
            continue;
        // In "socket:[12345]" the number starts at character 8, and stoul stops at the bracket. A
        // socket without a peer, such as a listening one, adds nothing.
        SocketFacts own;
        SocketFacts peer;
        if (ask(netlink, uint32_t(std::stoul(target.substr(8))), own) && own.peer != 0 &&
            ask(netlink, own.peer, peer))
            unread += peer.send_buffered;
    }
    close(netlink);
    return unread;
}

}  // namespace harness
