// One chat line pushed to 1,000 identified connections on loopback: the time from sending it
// until the last of the 1,000 clients has read it, and the time until the sender's reply
// (which the server sends once every push is queued). The server is a child process pinned
// to two cores (support_child_server.h); the clients run on the others.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <vector>

#include "net/http_client.h"
#include "server_bench_dir.h"
#include "support_child_server.h"
#include "support_push_accounts.h"

namespace {

using namespace std::chrono;
using kelvaro::Json;

constexpr int LISTENERS = 1000;
// Chat is rate-limited per player: each timed line comes from a sender of its own.
constexpr int SENDERS = 64;

void raise_open_files_limit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

void BM_server_push_chat_fanout_1000(benchmark::State& state) {
    raise_open_files_limit();
    kelvaro::bench::BenchDir data("kelvaro-bench-fanout");
    const auto accounts = kelvaro::bench::seed_accounts(data.path(), LISTENERS + SENDERS);
    kelvaro::bench::ChildServer server(data.path());
    if (server.host.empty()) {
        state.SkipWithError("kelvaro-server did not start (build the kelvaro-server target)");
        return;
    }
    kelvaro::bench::avoid_server_cpus();
    const std::string url = "ws://" + server.host + "/ws";

    std::vector<kelvaro::bench::RawWsClient> listeners(LISTENERS);
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (!kelvaro::bench::identify_raw(listeners[i], server.port, accounts[i])) {
            state.SkipWithError("a listener could not identify");
            return;
        }
    }
    auto sender = kelvaro::WebSocketClient::connect(url, seconds(5));
    int sequence = 0;
    double reply_ms_total = 0;
    double last_delivery_ms_total = 0;
    int missed = 0;
    for (auto _ : state) {
        const std::string id = "chat-" + std::to_string(++sequence);
        const auto& sender_account =
            accounts[static_cast<std::size_t>(LISTENERS + sequence % SENDERS)];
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
        // Wait on every listener at once, so the figure is the server's, not one client's
        // reading in turn.
        std::vector<pollfd> waiting;
        std::vector<std::size_t> owner;
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            waiting.push_back({listeners[i].fd(), POLLIN, 0});
            owner.push_back(i);
        }
        while (!waiting.empty()) {
            if (poll(waiting.data(), waiting.size(), 10000) <= 0) {
                missed += static_cast<int>(waiting.size());
                break;
            }
            for (std::size_t k = waiting.size(); k-- > 0;) {
                if ((waiting[k].revents & POLLIN) && listeners[owner[k]].pump()) {
                    (void)listeners[owner[k]].read_text(milliseconds(0));
                    waiting[k] = waiting.back();
                    owner[k] = owner.back();
                    waiting.pop_back();
                    owner.pop_back();
                }
            }
        }
        last_delivery_ms_total += duration<double, std::milli>(steady_clock::now() - start).count();
    }
    const auto online = kelvaro::http_get("http://" + server.host, "/online");
    state.counters["listeners"] =
        Json::parse(online.body, nullptr, false).value("identified_connections", -1);
    state.counters["missed"] = missed;
    state.counters["sender_reply_ms"] = reply_ms_total / static_cast<double>(state.iterations());
    state.counters["last_delivery_ms"] =
        last_delivery_ms_total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_server_push_chat_fanout_1000)
    ->Iterations(50)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
