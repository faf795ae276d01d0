// How far a process is behind in reading what is written to it over its
// Unix stream sockets.
#pragma once

#include <cstddef>

namespace harness {

// Memory the kernel holds for data written to process pid's Unix stream
// sockets that it has not read yet, as the writers' send buffers count it
// (each write with its overhead); 0 where the kernel's socket diagnostics
// cannot tell.
size_t unread_by(int pid);

}  // namespace harness
