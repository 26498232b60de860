/*
 * Reads the CPU time, memory, context switches and thread count of a process from the text files
 * under /proc. Each call opens them afresh and keeps nothing between calls. Memory figures come
 * from one status file, while switches and threads are gathered by walking the folder that has an
 * entry for each thread. A process that has gone shows as a file or folder that cannot be opened,
 * which becomes -1.
 */
#include "support/process_figures.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace kelvaro::test {

namespace {

std::string task_folder(pid_t pid) {
    return "/proc/" + std::to_string(pid) + "/task";
}

// The number after `key` ("VmRSS:") in a status file; -1 when it has none.
long status_value(const std::string& status_file, const std::string& key) {
    // A file that cannot be opened yields no lines, so a missing process ends in the same -1 as a
    // missing key.
    std::ifstream status(status_file);
    std::string line;
    while (std::getline(status, line)) {
        // The key must stand at the start of the line, so "voluntary_ctxt_switches:" does not
        // match the "nonvoluntary_ctxt_switches:" line.
        if (line.rfind(key, 0) == 0) {
            // stol skips the blanks and stops at the unit: "VmRSS:  5120 kB" gives 5120.
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

// Calls `visit` with each thread's folder name; false when the process is gone.
bool for_each_thread(pid_t pid, const std::function<void(const std::string&)>& visit) {
    DIR* dir = opendir(task_folder(pid).c_str());
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        // Skips the "." and ".." entries, which are not threads.
        if (entry->d_name[0] != '.') {
            visit(entry->d_name);
        }
    }
    closedir(dir);
    return true;
}

}  // namespace

std::chrono::microseconds cpu_time(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The command name may itself hold spaces and brackets, so fields are counted from the last
    // closing bracket.
    const auto command_end = text.rfind(')');
    if (command_end == std::string::npos) {
        return std::chrono::microseconds(-1);
    }
    // The fields after the command start with the state, field 3; utime and stime are 14 and 15.
    std::istringstream fields(text.substr(command_end + 2));
    std::string field;
    long long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stoll(field);
        }
    }
    // Multiplied before dividing to keep fractions of a second: 150 + 55 ticks at 100 a second
    // give 2,050,000 microseconds.
    return std::chrono::microseconds(ticks * 1'000'000 / sysconf(_SC_CLK_TCK));
}

long resident_kib(pid_t pid) {
    return status_value("/proc/" + std::to_string(pid) + "/status", "VmRSS:");
}

// The high-water mark, which does not fall when memory is released.
long peak_resident_kib(pid_t pid) {
    return status_value("/proc/" + std::to_string(pid) + "/status", "VmHWM:");
}

long context_switches(pid_t pid) {
    long total = 0;
    const bool found = for_each_thread(pid, [&](const std::string& thread) {
        const std::string status = task_folder(pid) + "/" + thread + "/status";
        // A thread can end between the listing and this read. Its -1 is raised to 0 so that it
        // does not lower the sum.
        total += std::max(status_value(status, "voluntary_ctxt_switches:"), 0L) +
                 std::max(status_value(status, "nonvoluntary_ctxt_switches:"), 0L);
    });
    return found ? total : -1;
}

int thread_count(pid_t pid) {
    int count = 0;
    // The walk finishes before the result is chosen, so the count is complete when it is returned.
    return for_each_thread(pid, [&](const std::string&) { ++count; }) ? count : -1;
}

}  // namespace kelvaro::test
