#pragma once

// kelvaro-server as a child process on a loopback port, so its resident memory, CPU time and
// context switches are its own. It runs pinned to the CPUs in KELVARO_BENCH_SERVER_CPUS
// (default "2,3": the two cores the server goals are stated for) and gets the words of
// KELVARO_BENCH_SERVER_ARGS (default "--max-per-address 100000", since every benchmark client
// comes from 127.0.0.1; set it empty to run a program that predates that option, given by
// KELVARO_SERVER_PROGRAM).
#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kelvaro::bench {

inline std::filesystem::path server_program() {
    if (const char* given = std::getenv("KELVARO_SERVER_PROGRAM")) {
        return given;
    }
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "server" /
           "kelvaro-server";
}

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

inline long vm_rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// User + system CPU time of the whole process, in microseconds.
inline double cpu_time_us(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::stringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // Fields after the command: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && rest >> field; ++index) {
        if (index == 14)
            utime = std::stod(field);
        if (index == 15)
            stime = std::stod(field);
    }
    return (utime + stime) * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Voluntary and involuntary context switches summed over the process's threads.
inline long context_switches(pid_t pid) {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) {
        return -1;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    closedir(dir);
    return total;
}

inline int thread_count(pid_t pid) {
    int count = 0;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!dir) {
        return -1;
    }
    while (const dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.';
    }
    closedir(dir);
    return count;
}

struct ChildServer {
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    pid_t pid = -1;
    int out = -1;
    std::string host;
    std::uint16_t port = 0;

    // `options` follow the address and data folder; `launcher` comes before the program
    // (a wrapper found on PATH). The child is pinned to server_cpus() in any case.
    explicit ChildServer(const std::filesystem::path& data,
                         std::vector<std::string> options = {"--password-cost", "min"},
                         std::vector<std::string> launcher = {}) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        std::vector<std::string> words = std::move(launcher);
        for (std::string word :
             {server_program().string(), std::string("--listen"), std::string("127.0.0.1:0"),
              std::string("--data"), data.string()}) {
            words.push_back(std::move(word));
        }
        words.insert(words.end(), options.begin(), options.end());
        for (auto& word : server_extra_args()) {
            words.push_back(word);
        }
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        for (const int cpu : server_cpus()) {
            CPU_SET(cpu, &cpus);
        }
        const bool pin = CPU_COUNT(&cpus) > 0;
        pid = fork();
        if (pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            if (pin) {
                sched_setaffinity(0, sizeof cpus, &cpus);
            }
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
        if (pid < 0) {
            return;
        }
        std::string text;
        const std::regex address("listening on (127\\.0\\.0\\.1:(\\d+))");
        std::smatch match;
        while (!std::regex_search(text, match, address)) {
            pollfd p{out, POLLIN, 0};
            char chunk[256];
            if (poll(&p, 1, 10000) <= 0)
                return;
            const auto n = read(out, chunk, sizeof chunk);
            if (n <= 0)
                return;
            text.append(chunk, static_cast<std::size_t>(n));
        }
        host = match[1].str();
        port = static_cast<std::uint16_t>(std::stoi(match[2].str()));
    }
    ~ChildServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
    }
};

}  // namespace kelvaro::bench
