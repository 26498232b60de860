/*
 * Reads and raises the limits the system puts on this process, on open descriptors and on CPUs; a
 * failing system call gives a fallback value instead of an error.
 */
#include "server/transport/process_resources.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace kelvaro::server {

namespace {

// RLIM_INFINITY becomes the largest size_t, so comparisons against the limit still work.
std::size_t as_count(rlim_t value) {
    if (value == RLIM_INFINITY) {
        return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(value);
}

}  // namespace

OpenFilesLimit raise_open_files_limit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) {
        return {};
    }
    OpenFilesLimit result{as_count(files.rlim_cur), as_count(files.rlim_cur)};
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        // A process may raise its soft limit as far as the hard one; if that is refused, `now`
        // stays equal to `before`.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            result.now = as_count(raised.rlim_cur);
        }
    }
    return result;
}

std::size_t open_files_limit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) {
        return 1024;
    }
    return as_count(files.rlim_cur);
}

int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace kelvaro::server
