// Whether a program rests in its wait for events, as /proc says what its
// main thread is doing: how the Wayland display tells that a program has
// handled everything sent to it, where Wayland offers no ping.
#pragma once

#include <string>

namespace harness {

// What /proc/PID/syscall says process pid's main thread is doing: the
// number of the system call it is blocked in (decimal), then the call's
// arguments (hexadecimal); "running" when it is in none.
std::string blocked_call(int pid);

// The main thread of process pid is blocked waiting on several descriptors
// with no time limit: GLFW's wait for events (its display connection and
// its timers), where the toolkit's loop rests once it has handled all its
// events and painted. GL drivers wait on one descriptor at a time.
bool waits_for_events(int pid);

// For a failure: the waits waits_for_events knows, with their numbers.
std::string known_waits();

}  // namespace harness
