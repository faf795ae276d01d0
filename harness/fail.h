// How the harness gives up: an exception whose message says in one line
// what went wrong, which the test that asked reports as its failure.
#pragma once

#include <stdexcept>
#include <string>

namespace harness {

[[noreturn]] inline void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

}  // namespace harness
