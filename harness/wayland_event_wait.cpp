#include "wayland_event_wait.h"

#include "process.h"

#include <sys/syscall.h>

#include <cstdint>
#include <sstream>

namespace harness {
namespace {

// The system calls GLFW waits for events in, by this architecture's
// numbers (the programs are built for it too): poll(2), whose timeout is
// -1 for none, where the kernel has it; ppoll(2), whose timeout is a
// pointer, null for none, which glibc's poll() makes of it where the
// kernel has no poll (arm64, riscv64); and on 32-bit systems
// ppoll_time64, which glibc's ppoll() calls first.
struct WaitCall {
    const char* name;
    long number;
    bool timeout_is_pointer;
};
const WaitCall wait_calls[] = {
#ifdef SYS_poll
    {"poll", SYS_poll, false},
#endif
    {"ppoll", SYS_ppoll, true},
#ifdef SYS_ppoll_time64
    {"ppoll_time64", SYS_ppoll_time64, true},
#endif
};

}  // namespace

std::string blocked_call(int pid)
{
    std::string text = read_file("/proc/" + std::to_string(pid) + "/syscall");
    return text.substr(0, text.find('\n'));
}

// A wait's arguments: the descriptors, their count, the time limit.
bool waits_for_events(int pid)
{
    std::istringstream fields(blocked_call(pid));
    long number = -1;
    std::string descriptors;
    std::string count;
    std::string limit;
    if (!(fields >> number >> descriptors >> count >> limit))
        return false;  // "running", or the process is gone
    if (std::stoull(count, nullptr, 16) < 2)
        return false;
    const unsigned long long timeout = std::stoull(limit, nullptr, 16);
    for (const WaitCall& call : wait_calls)
        if (number == call.number)
            // poll's timeout is an int, in a register that may be wider.
            return call.timeout_is_pointer ? timeout == 0 : uint32_t(timeout) == uint32_t(-1);
    return false;
}

std::string known_waits()
{
    std::string known;
    for (const WaitCall& call : wait_calls)
        known += std::string(known.empty() ? "" : ", ") + call.name + " (" +
                 std::to_string(call.number) + ")";
    return known;
}

}  // namespace harness
