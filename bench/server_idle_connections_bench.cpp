// The resident memory of a kelvaro-server process holding 1,000 idle WebSocket connections
// on loopback. The server runs as a child process so its VmRSS is its own.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "net/websocket_client.h"
#include "platform/json_store.h"
#include "support_bench_dir.h"

extern char** environ;

namespace {

constexpr int IDLE_CONNECTIONS = 1000;

std::filesystem::path server_program() {
    if (const char* given = std::getenv("KELVARO_SERVER_PROGRAM")) {
        return given;
    }
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
           "server" / "kelvaro-server";
}

long vm_rss_kib(pid_t pid) {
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
    pid_t pid = -1;
    int out = -1;
    std::string host;

    explicit ChildServer(const std::filesystem::path& data) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> words{server_program().string(), "--listen", "127.0.0.1:0",
                                       "--data", data.string(), "--password-cost", "min"};
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const bool spawned =
            posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ) == 0;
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
            if (poll(&p, 1, 10000) <= 0) return;
            const auto n = read(out, chunk, sizeof chunk);
            if (n <= 0) return;
            text.append(chunk, static_cast<std::size_t>(n));
        }
        host = match[1].str();
    }
    ~ChildServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
};

int server_connection_count(const std::string& host) {
    const auto reply = kelvaro::http_get("http://" + host, "/online");
    const auto body = kelvaro::Json::parse(reply.body, nullptr, false);
    return body.is_object() ? body.value("connections", -1) : -1;
}

void BM_server_rss_idle_connections(benchmark::State& state) {
    // Each client connection here needs a few descriptors of its own.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    kelvaro::bench::BenchDir data("kelvaro-bench-rss");
    ChildServer server(data.path());
    if (server.host.empty()) {
        state.SkipWithError("kelvaro-server did not start (build the kelvaro-server target)");
        return;
    }
    const std::string url = "ws://" + server.host + "/ws";
    long before = 0, after = 0;
    int open = 0;
    for (auto _ : state) {
        before = vm_rss_kib(server.pid);
        std::vector<std::unique_ptr<kelvaro::WebSocketClient>> clients;
        clients.reserve(IDLE_CONNECTIONS);
        for (int i = 0; i < IDLE_CONNECTIONS; ++i) {
            clients.push_back(kelvaro::WebSocketClient::connect(url, std::chrono::seconds(5)));
        }
        for (int tries = 0; tries < 200 && open < IDLE_CONNECTIONS; ++tries) {
            open = server_connection_count(server.host);
            if (open < IDLE_CONNECTIONS) poll(nullptr, 0, 10);
        }
        after = vm_rss_kib(server.pid);
        state.PauseTiming();
        clients.clear();
        state.ResumeTiming();
    }
    state.counters["connections"] = open;
    state.counters["rss_before_kib"] = static_cast<double>(before);
    state.counters["rss_with_idle_kib"] = static_cast<double>(after);
    state.counters["kib_per_connection"] =
        static_cast<double>(after - before) / static_cast<double>(IDLE_CONNECTIONS);
}
BENCHMARK(BM_server_rss_idle_connections)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
