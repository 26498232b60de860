#pragma once

// kelvaro-server as the benchmarks start it: a child process on a loopback port
// (tests/support/server_child.h), so its resident memory, CPU time and context switches are its
// own. It runs pinned to the CPUs in KELVARO_BENCH_SERVER_CPUS (default "2,3": the two cores the
// server goals are stated for) and gets the words of KELVARO_BENCH_SERVER_ARGS (default
// "--max-per-address 100000", since every benchmark client comes from 127.0.0.1; set it empty to
// run a program that predates that option, given by KELVARO_SERVER_PROGRAM).
#include <sched.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/process_figures.h"
#include "support/server_child.h"

namespace kelvaro::bench {

// "2,3" or "0-3,6" as a list of CPU numbers.
inline std::vector<int> parse_cpu_list(const std::string& text) {
    std::vector<int> cpus;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto dash = item.find('-');
        try {
            const int first = std::stoi(item.substr(0, dash));
            const int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
            for (int cpu = first; cpu <= last; ++cpu) {
                cpus.push_back(cpu);
            }
        } catch (const std::exception&) {
        }
    }
    return cpus;
}

inline std::vector<int> server_cpus() {
    const char* given = std::getenv("KELVARO_BENCH_SERVER_CPUS");
    return parse_cpu_list(given ? given : "2,3");
}

inline std::vector<std::string> server_extra_args() {
    const char* given = std::getenv("KELVARO_BENCH_SERVER_ARGS");
    std::stringstream in(given ? given : "--max-per-address 100000");
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Keeps the calling thread off the server's CPUs, so the clients do not steal its cores.
inline void avoid_server_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return;
    }
    cpu_set_t without = set;
    for (const int cpu : server_cpus()) {
        CPU_CLR(cpu, &without);
    }
    if (CPU_COUNT(&without) > 0) {
        sched_setaffinity(0, sizeof without, &without);
    }
}

// The server's CPU time so far in microseconds, for figures per reply.
inline double cpu_time_us(pid_t pid) {
    return static_cast<double>(test::cpu_time(pid).count());
}

// `args` (after the address and the data folder) and those of KELVARO_BENCH_SERVER_ARGS, on
// server_cpus(), of the program KELVARO_SERVER_PROGRAM names or else of this build.
inline test::ServerChildOptions server_options(std::vector<std::string> args = {"--password-cost",
                                                                                "min"}) {
    test::ServerChildOptions options;
    for (auto& word : server_extra_args()) {
        args.push_back(std::move(word));
    }
    options.args = std::move(args);
    options.process.cpus = server_cpus();
    if (const char* given = std::getenv("KELVARO_SERVER_PROGRAM")) {
        options.program = given;
    }
    return options;
}

}  // namespace kelvaro::bench
