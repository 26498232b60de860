// Logins at the production argon2id cost: how many per second the server completes, and how
// a cheap request fares while a burst of logins is being hashed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "backend/ws_rpc_request.h"
#include "platform/clock.h"
#include "server/backend_server.h"
#include "server_bench_dir.h"

namespace {

struct LoginBenchServer {
    kelvaro::bench::BenchDir data{"kelvaro-bench-login"};
    kelvaro::SystemClock clock;
    std::unique_ptr<kelvaro::server::BackendServer> server;
    std::string ws_url;
    const kelvaro::Json credentials{{"username", "bench_user"}, {"password", "bench-password"}};
};

LoginBenchServer* g_login = nullptr;  // lives between Setup and Teardown only

void start_login_server(const benchmark::State&) {
    g_login = new LoginBenchServer;
    kelvaro::server::ServerOptions options;
    options.port = 0;
    options.data_dir = g_login->data.path();
    options.password_limits = kelvaro::server::PasswordLimits::interactive();
    // Every caller here is one loopback address: lift its share of the hash queue so eight
    // callers at once are measured, not refused as busy.
    options.login_limits.queue_max_per_address = options.login_limits.queue_max;
    g_login->server = std::make_unique<kelvaro::server::BackendServer>(options, g_login->clock);
    g_login->server->start();
    g_login->ws_url = "ws://" + g_login->server->address() + "/ws";
    kelvaro::ws_rpc_request(g_login->ws_url, "player_create", g_login->credentials, 10);
}

void stop_login_server(const benchmark::State&) {
    g_login->server->stop();
    delete g_login;
    g_login = nullptr;
}

void BM_server_login_interactive_cost(benchmark::State& state) {
    std::int64_t failures = 0;
    for (auto _ : state) {
        const auto reply =
            kelvaro::ws_rpc_request(g_login->ws_url, "player_verify", g_login->credentials, 30);
        if (!reply || (*reply)["status"] != "ok") {
            ++failures;
        }
    }
    state.counters["logins"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_server_login_interactive_cost)
    ->Setup(start_login_server)
    ->Teardown(stop_login_server)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// Eight callers keep logging in while this thread measures "ping" exchanges.
void BM_ping_during_login_burst(benchmark::State& state) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> burst;
    for (int i = 0; i < 8; ++i) {
        burst.emplace_back([&] {
            while (!stop) {
                kelvaro::ws_rpc_request(g_login->ws_url, "player_verify", g_login->credentials, 30);
            }
        });
    }
    std::vector<double> latencies_us;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kelvaro::ws_rpc_request(g_login->ws_url, "ping", nullptr, 5);
        latencies_us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    stop = true;
    for (auto& t : burst) {
        t.join();
    }
    std::sort(latencies_us.begin(), latencies_us.end());
    state.counters["ping_median_us"] =
        latencies_us.empty() ? 0 : latencies_us[latencies_us.size() / 2];
}
BENCHMARK(BM_ping_during_login_burst)
    ->Setup(start_login_server)
    ->Teardown(stop_login_server)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
