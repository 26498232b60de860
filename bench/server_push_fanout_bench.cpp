// One chat line pushed to 1,000 identified connections on loopback: the time from sending it
// until the last of the 1,000 clients has read it, and the time until the sender's reply
// (which the server sends once every push is queued).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "server/backend_server.h"
#include "support_bench_dir.h"
#include "support_push_accounts.h"

namespace {

using namespace std::chrono;
using kelvaro::Json;

constexpr int LISTENERS = 1000;

void raise_open_files_limit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

void BM_server_push_chat_fanout_1000(benchmark::State& state) {
    raise_open_files_limit();
    kelvaro::bench::BenchDir data("kelvaro-bench-fanout");
    const auto accounts = kelvaro::bench::seed_accounts(data.path(), LISTENERS + 1);
    kelvaro::SystemClock clock;
    kelvaro::server::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.data_dir = data.path();
    options.password_limits = kelvaro::server::PasswordLimits::minimum();
    kelvaro::server::BackendServer server(options, clock);
    server.start();
    const std::string url = "ws://" + server.address() + "/ws";

    std::vector<std::unique_ptr<kelvaro::WebSocketClient>> listeners;
    listeners.reserve(LISTENERS);
    for (int i = 0; i < LISTENERS; ++i) {
        auto client = kelvaro::bench::identified_connection(url, accounts[static_cast<std::size_t>(i)]);
        if (!client) {
            state.SkipWithError("a listener could not identify");
            return;
        }
        listeners.push_back(std::move(client));
    }
    const auto& sender_account = accounts.back();
    auto sender = kelvaro::WebSocketClient::connect(url, seconds(5));
    int sequence = 0;
    double reply_ms_total = 0;
    int missed = 0;
    for (auto _ : state) {
        const std::string id = "chat-" + std::to_string(++sequence);
        const Json request = {{"id", id},
                              {"type", "chat_message"},
                              {"payload",
                               {{"username", sender_account.username},
                                {"token", sender_account.token},
                                {"message", "wave 12, who is still alive?"},
                                {"server_id", nullptr}}}};
        const auto start = steady_clock::now();
        sender->send_text(request.dump());
        const auto reply = sender->receive(seconds(10));
        reply_ms_total += duration<double, std::milli>(steady_clock::now() - start).count();
        if (reply.status != kelvaro::ReceiveStatus::Message) {
            state.SkipWithError("no reply to the chat line");
            return;
        }
        for (auto& listener : listeners) {
            if (listener->receive(seconds(10)).status != kelvaro::ReceiveStatus::Message) {
                ++missed;
            }
        }
    }
    state.counters["listeners"] = static_cast<double>(server.identified_connections());
    state.counters["missed"] = missed;
    state.counters["sender_reply_ms"] = reply_ms_total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_server_push_chat_fanout_1000)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
