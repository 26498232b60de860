#pragma once

// kelvaro-server as a child process on a loopback port, so its resident memory is its own.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace kelvaro::bench {

inline std::filesystem::path server_program() {
    if (const char* given = std::getenv("KELVARO_SERVER_PROGRAM")) {
        return given;
    }
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "server" /
           "kelvaro-server";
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

struct ChildServer {
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    pid_t pid = -1;
    int out = -1;
    std::string host;

    // `options` follow the address and data folder; `launcher` comes before the program
    // (e.g. {"taskset", "-c", "2,3"} to pin it to two cores).
    explicit ChildServer(const std::filesystem::path& data,
                         std::vector<std::string> options = {"--password-cost", "min"},
                         std::vector<std::string> launcher = {}) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> words = std::move(launcher);
        for (std::string word :
             {server_program().string(), std::string("--listen"), std::string("127.0.0.1:0"),
              std::string("--data"), data.string()}) {
            words.push_back(std::move(word));
        }
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const bool spawned =
            posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
        if (!spawned) {
            pid = -1;
            return;
        }
        std::string text;
        const std::regex address("listening on (127\\.0\\.0\\.1:\\d+)");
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
