// One chat line pushed to 1,000 identified connections on loopback: the time from sending it
// until the last of the 1,000 clients has read it, and the time until the sender's reply
// (which the server sends once every push is queued). The server is a child process pinned
// to two cores (support_bench_server.h); the clients run on the others.
#include <benchmark/benchmark.h>

#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "net/http_client.h"
#include "server_bench_dir.h"
#include "support/ws_requests.h"
#include "support_bench_server.h"
#include "support_push_accounts.h"

namespace {

using namespace std::chrono;
using kelvaro::Json;

constexpr int LISTENERS = 1000;
// Chat is rate-limited per player and per caller address: each timed line comes from a
// sender of its own, on a loopback address of its own (127.0.1.x).
constexpr int SENDERS = 64;
constexpr int ROUNDS = 50;

void raise_open_files_limit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

// Listeners split among a few reading threads on the cores the server does not use, as a
// thousand separate machines would read in parallel; each thread notes when the last of its
// listeners has the line of a round.
struct ListenerGroup {
    std::vector<kelvaro::test::RawPeer*> clients;
    std::vector<steady_clock::time_point> round_done;
    std::atomic<int> rounds_done{0};
    std::atomic<bool> failed{false};
};

void read_rounds(ListenerGroup& group, const std::atomic<bool>& stop) {
    kelvaro::bench::avoid_server_cpus();
    const int epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t i = 0; i < group.clients.size(); ++i) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = i;
        epoll_ctl(epoll_fd, EPOLL_CTL_ADD, group.clients[i]->fd(), &event);
    }
    std::size_t received = 0;
    std::vector<epoll_event> ready(256);
    while (!stop.load(std::memory_order_relaxed)) {
        const int count = epoll_wait(epoll_fd, ready.data(), static_cast<int>(ready.size()), 50);
        for (int k = 0; k < count; ++k) {
            auto& client = *group.clients[ready[static_cast<std::size_t>(k)].data.u64];
            if (!client.pull()) {
                group.failed = true;
                continue;
            }
            while (client.take_text()) {
                if (++received % group.clients.size() == 0) {
                    const int round = group.rounds_done.load();
                    if (static_cast<std::size_t>(round) < group.round_done.size()) {
                        group.round_done[static_cast<std::size_t>(round)] = steady_clock::now();
                    }
                    group.rounds_done.store(round + 1);
                }
            }
        }
    }
    close(epoll_fd);
}

void BM_server_push_chat_fanout_1000(benchmark::State& state) {
    raise_open_files_limit();
    kelvaro::bench::BenchDir data("kelvaro-bench-fanout");
    const auto accounts = kelvaro::bench::seed_accounts(data.path(), LISTENERS + SENDERS);
    kelvaro::test::ServerChild server(data.path(), kelvaro::bench::server_options());
    if (!server.up()) {
        state.SkipWithError("kelvaro-server did not start (build the kelvaro-server target)");
        return;
    }
    kelvaro::bench::avoid_server_cpus();

    std::vector<kelvaro::test::RawPeer> listeners(LISTENERS);
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (!kelvaro::bench::identify_raw(listeners[i], server.port(), accounts[i])) {
            state.SkipWithError("a listener could not identify");
            return;
        }
    }
    const auto reading_threads = static_cast<std::size_t>(state.range(0));
    std::vector<ListenerGroup> groups(reading_threads);
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        groups[i % groups.size()].clients.push_back(&listeners[i]);
    }
    for (auto& group : groups) {
        group.round_done.resize(static_cast<std::size_t>(ROUNDS));
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (auto& group : groups) {
        readers.emplace_back(read_rounds, std::ref(group), std::cref(stop));
    }
    std::vector<kelvaro::test::RawPeer> senders(SENDERS);
    for (int i = 0; i < SENDERS; ++i) {
        if (!senders[static_cast<std::size_t>(i)].connect(server.port(),
                                                          "127.0.1." + std::to_string(i + 1))) {
            state.SkipWithError("a sender could not connect");
            stop = true;
            for (auto& reader : readers) {
                reader.join();
            }
            return;
        }
    }
    int sequence = 0;
    double reply_ms_total = 0;
    double last_delivery_ms_total = 0;
    int missed = 0;
    const double cpu_before = kelvaro::bench::cpu_time_us(server.pid());
    for (auto _ : state) {
        const int round = sequence;
        const std::string id = "chat-" + std::to_string(++sequence);
        const auto& sender_account =
            accounts[static_cast<std::size_t>(LISTENERS + sequence % SENDERS)];
        auto& sender = senders[static_cast<std::size_t>(sequence % SENDERS)];
        const Json payload = {{"username", sender_account.username},
                              {"token", sender_account.token},
                              {"message", "wave 12, who is still alive?"},
                              {"server_id", nullptr}};
        const auto start = steady_clock::now();
        kelvaro::test::send_request(sender, id, "chat_message", payload);
        const auto reply = kelvaro::test::read_json(sender, seconds(10));
        reply_ms_total += duration<double, std::milli>(steady_clock::now() - start).count();
        if (!reply || reply->value("status", std::string()) != "ok") {
            state.SkipWithError("no reply to the chat line");
            break;
        }
        auto last = start;
        for (auto& group : groups) {
            const auto give_up = steady_clock::now() + seconds(10);
            while (group.rounds_done.load() <= round && steady_clock::now() < give_up) {
                std::this_thread::yield();
            }
            if (group.rounds_done.load() <= round) {
                ++missed;
                continue;
            }
            last = std::max(last, group.round_done[static_cast<std::size_t>(round)]);
        }
        last_delivery_ms_total += duration<double, std::milli>(last - start).count();
    }
    const double cpu_used = kelvaro::bench::cpu_time_us(server.pid()) - cpu_before;
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    const auto online = kelvaro::http_get("http://" + server.host(), "/online");
    state.counters["listeners"] =
        Json::parse(online.body, nullptr, false).value("identified_connections", -1);
    state.counters["missed_groups"] = missed;
    state.counters["server_cpu_ms_per_line"] =
        cpu_used / 1000.0 / static_cast<double>(state.iterations());
    state.counters["sender_reply_ms"] = reply_ms_total / static_cast<double>(state.iterations());
    state.counters["last_delivery_ms"] =
        last_delivery_ms_total / static_cast<double>(state.iterations());
}
// On loopback the listeners' receive work, and waking their reading threads, is done inside the
// server's sends and counted as the server's CPU time, so the figure moves with how many
// threads read (and with whether two server threads wake the same reading thread): it is
// given for 1, 2 and 4 reading threads.
BENCHMARK(BM_server_push_chat_fanout_1000)
    ->ArgName("readers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(ROUNDS)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
