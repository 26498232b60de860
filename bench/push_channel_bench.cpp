// The client's push connection as the game uses it: one listener thread polling while another
// thread sends (identify, match input). Measures how long a send waits for the connection,
// against the real server in this process, for poll windows from short to long (a sender
// wakes the poll, so the wait should not follow the window).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "backend/push_channel.h"
#include "platform/clock.h"
#include "server/backend_server.h"
#include "server_bench_dir.h"

namespace {

struct PushBenchServer {
    kelvaro::bench::BenchDir data{"kelvaro-bench-push"};
    kelvaro::SystemClock clock;
    std::unique_ptr<kelvaro::server::BackendServer> server;
    std::string ws_url;
};

void BM_push_send_while_listening(benchmark::State& state) {
    const auto window = std::chrono::milliseconds(state.range(0));
    PushBenchServer bench;
    kelvaro::server::ServerOptions options;
    options.port = 0;
    options.data_dir = bench.data.path();
    options.password_limits = kelvaro::server::PasswordLimits::minimum();
    bench.server = std::make_unique<kelvaro::server::BackendServer>(options, bench.clock);
    bench.server->start();
    bench.ws_url = "ws://" + bench.server->address() + "/ws";

    kelvaro::PushChannel channel;
    channel.attach(kelvaro::WebSocketClient::connect(bench.ws_url, std::chrono::seconds(5)));
    std::atomic<std::int64_t> frames{0};
    std::jthread listener([&channel, &frames, window](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const auto result = channel.poll(window);
            if (result.status == kelvaro::ReceiveStatus::Message) {
                frames += 1;
            } else if (result.status == kelvaro::ReceiveStatus::Closed) {
                break;
            }
        }
    });
    // A cheap request the server answers, so the listener also has frames to read.
    const std::string frame = R"({"id":"b1","type":"ping","payload":{}})";
    std::vector<double> waits_us;
    waits_us.reserve(4096);
    std::int64_t failures = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!channel.send_text(frame)) {
            ++failures;
        }
        const auto end = std::chrono::steady_clock::now();
        waits_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        // Match input goes out 60 times a second; the listener polls again meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    listener.request_stop();
    listener.join();
    channel.detach();
    bench.server->stop();
    std::sort(waits_us.begin(), waits_us.end());
    if (!waits_us.empty()) {
        state.counters["p50_us"] = waits_us[waits_us.size() / 2];
        state.counters["p99_us"] = waits_us[waits_us.size() * 99 / 100];
        state.counters["max_us"] = waits_us.back();
    }
    state.counters["replies_read"] = static_cast<double>(frames.load());
    state.counters["failed_sends"] = static_cast<double>(failures);
}
BENCHMARK(BM_push_send_while_listening)
    ->Arg(5)
    ->Arg(20)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(200)
    ->UseRealTime();

}  // namespace
