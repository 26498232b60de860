// One request/reply exchange on loopback as the game makes it: connect, send, receive the
// matching reply, close. Run against the real server in this process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "backend/ws_rpc_request.h"
#include "platform/clock.h"
#include "server/backend_server.h"
#include "support_bench_dir.h"

namespace {

// Members are destroyed in reverse order, so the server goes before the clock and data folder it
// was given.
struct RpcBenchServer {
    kelvaro::bench::BenchDir data{"kelvaro-bench-rpc"};
    kelvaro::SystemClock clock;
    std::unique_ptr<kelvaro::server::BackendServer> server;
    std::string ws_url;
};

// Written only while no benchmark thread runs, so the threads read it without a lock.
RpcBenchServer* g_server = nullptr;  // lives between Setup and Teardown only

void start_server(const benchmark::State&) {
    g_server = new RpcBenchServer;
    kelvaro::server::ServerOptions options;
    options.port = 0;
    options.data_dir = g_server->data.path();
    options.password_limits = kelvaro::server::PasswordLimits::minimum();
    g_server->server = std::make_unique<kelvaro::server::BackendServer>(options, g_server->clock);
    g_server->server->start();
    // Port 0 lets the system choose a free port, so the address is asked for only after start().
    g_server->ws_url = "ws://" + g_server->server->address() + "/ws";
}

void stop_server(const benchmark::State&) {
    g_server->server->stop();
    delete g_server;
    g_server = nullptr;
}

void BM_rpc_exchange(benchmark::State& state) {
    std::vector<double> latencies_us;
    // Room for 4096 samples up front, so the vector seldom has to grow inside the measured loop.
    latencies_us.reserve(4096);
    std::int64_t failures = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto reply = kelvaro::ws_rpc_request(g_server->ws_url, "ping", nullptr, 5);
        const auto end = std::chrono::steady_clock::now();
        if (!reply) {
            ++failures;
        }
        // Failed exchanges are recorded too, so read the median together with "failures".
        latencies_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(latencies_us.begin(), latencies_us.end());
    // The upper middle for an even count: of 200 samples, index 100. Zero if there are none.
    const double median = latencies_us.empty() ? 0 : latencies_us[latencies_us.size() / 2];
    // Counters are summed over threads, so kAvgThreads turns eight medians into their mean, not
    // the median of all samples. "failures" stays a plain sum.
    state.counters["median_us"] = benchmark::Counter(median, benchmark::Counter::kAvgThreads);
    state.counters["failures"] = benchmark::Counter(static_cast<double>(failures));
    state.counters["exchanges"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is used because an exchange is largely waiting, which CPU time would miss. With 8
// threads, all of them share the one server.
BENCHMARK(BM_rpc_exchange)
    ->Setup(start_server)
    ->Teardown(stop_server)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
