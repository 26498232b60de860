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
#include "server_bench_dir.h"
#include "support/process_figures.h"
#include "support_bench_server.h"

namespace {

using kelvaro::test::resident_kib;
using kelvaro::test::ServerChild;

// One constant sets how many clients are opened, the count waited for and the divisor of
// kib_per_connection, so that figure is to be read beside the connections counter.
constexpr int IDLE_CONNECTIONS = 1000;

// Parsing runs with exceptions off, so a body that is not JSON gives a value that is no object.
// That case and a missing field both return -1, which is below the target and makes the caller ask
// again.
int server_connection_count(const std::string& host) {
    const auto reply = kelvaro::http_get("http://" + host, "/online");
    const auto body = kelvaro::Json::parse(reply.body, nullptr, false);
    return body.is_object() ? body.value("connections", -1) : -1;
}

void BM_server_rss_idle_connections(benchmark::State& state) {
    // Each client connection here needs a few descriptors of its own.
    rlimit files{};
    // The soft limit can go up to the hard limit without privileges. This comes before the server
    // is spawned because a child process starts with its parent's limits.
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    kelvaro::bench::BenchDir data("kelvaro-bench-rss");
    ServerChild server(data.path(), kelvaro::bench::server_options());
    if (!server.up()) {
        state.SkipWithError("kelvaro-server did not start (build the kelvaro-server target)");
        return;
    }
    const std::string url = "ws://" + server.host() + "/ws";
    long before = 0, after = 0;
    int open = 0;
    for (auto _ : state) {
        // Taken with the server up but no client connected, so the later difference is what the
        // connections add.
        before = resident_kib(server.pid());
        std::vector<std::unique_ptr<kelvaro::WebSocketClient>> clients;
        clients.reserve(IDLE_CONNECTIONS);
        for (int i = 0; i < IDLE_CONNECTIONS; ++i) {
            clients.push_back(kelvaro::WebSocketClient::connect(url, std::chrono::seconds(5)));
        }
        // A client may finish connecting before the server has counted it, so the server itself is
        // asked. With 200 tries and a 10 ms pause after each short count, the pauses add up to 2 s
        // at most.
        for (int tries = 0; tries < 200 && open < IDLE_CONNECTIONS; ++tries) {
            open = server_connection_count(server.host());
            if (open < IDLE_CONNECTIONS)
                poll(nullptr, 0, 10);
        }
        after = resident_kib(server.pid());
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
// A single iteration, because the open count is set to zero once, outside the loop: a second round
// would find it full and skip the wait.
BENCHMARK(BM_server_rss_idle_connections)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
