#pragma once

#include <sys/types.h>

#include <chrono>

namespace kelvaro::test {

// What /proc tells of a running process (a server under test, a benchmark's child); -1 (or a
// negative time) when the process is gone.

// User and system CPU time of the whole process so far.
std::chrono::microseconds cpu_time(pid_t pid);
// Resident memory now (VmRSS) and at its peak (VmHWM), in KiB.
long resident_kib(pid_t pid);
long peak_resident_kib(pid_t pid);
// Voluntary and involuntary context switches, summed over the process's threads.
long context_switches(pid_t pid);
int thread_count(pid_t pid);

}  // namespace kelvaro::test
