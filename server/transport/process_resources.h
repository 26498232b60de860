#pragma once

#include <cstddef>

namespace kelvaro::server {

struct OpenFilesLimit {
    std::size_t before = 0;  // the soft limit found at start
    std::size_t now = 0;     // the soft limit after raising it
};

// Raises the soft limit on open descriptors to the hard limit (each connection is one).
OpenFilesLimit raise_open_files_limit();
// The current soft limit.
std::size_t open_files_limit();

// CPUs this process may run on (its affinity mask, as taskset or a container sets it), not
// the machine's count; at least 1.
int usable_cores();

}  // namespace kelvaro::server
