// One player's requests while others misbehave, against kelvaro-server in a child process
// pinned to two cores (support_bench_server.h):
//   flood       16 connections keep 16 "get_players_public" (limit 500) requests each in flight
//   non-readers 100 connections send 64 such requests each and never read a reply
// The probe sends one request at a time on a connection of its own and reports the median,
// 99th percentile and worst wait: "ping" and "get_maintenance" (which reads the database, so it
// shares the workers with the flood).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server_bench_dir.h"
#include "support/raw_peer.h"
#include "support_bench_server.h"
#include "support_push_accounts.h"

namespace {

using namespace std::chrono;
using kelvaro::test::RawPeer;

// Equal to the limit in LIST_REQUEST, so the seeded accounts can fill a whole listing. Change the
// two together, or the size of the replies under test changes.
constexpr int SEEDED_PLAYERS = 500;
constexpr int FLOODERS = 16;
constexpr int FLOOD_DEPTH = 16;
constexpr int NON_READERS = 100;
constexpr int NON_READER_REQUESTS = 64;
constexpr int PROBES = 150;
const std::string LIST_REQUEST =
    R"({"id":"l","type":"get_players_public","payload":{"limit":500}})";

// Keeps FLOOD_DEPTH requests in flight on each connection until told to stop.
void flood(std::vector<RawPeer>& clients, const std::atomic<bool>& stop) {
    kelvaro::bench::avoid_server_cpus();
    std::vector<pollfd> waiting;
    // Every connection is primed with its full depth here, 16 x 16 = 256 requests in all. The loop
    // below sends only in answer to a reply, so it keeps this number up but cannot build it.
    for (auto& client : clients) {
        for (int i = 0; i < FLOOD_DEPTH; ++i) {
            client.send_text(LIST_REQUEST);
        }
        waiting.push_back({client.fd(), POLLIN, 0});
    }
    while (!stop.load()) {
        // The 50 ms limit lets the thread see the stop flag even when no reply arrives.
        if (poll(waiting.data(), waiting.size(), 50) <= 0) {
            continue;
        }
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (waiting[i].revents && clients[i].pull()) {
                // One pull can bring in several replies. Each one taken is replaced by one new
                // request, which holds the connection at its depth.
                while (clients[i].take_text()) {
                    clients[i].send_text(LIST_REQUEST);
                }
            }
        }
    }
}

// Times cover answered requests only and stay at zero when there were none, so read them together
// with the lost count.
struct ProbeFigures {
    double median_ms = 0, p99_ms = 0, max_ms = 0;
    int lost = 0;
};

// Sends the next request only after the previous one is answered or has timed out, so a wait never
// includes queueing behind the probe's own requests. A failed connection counts all 150 probes as
// lost.
ProbeFigures probe(std::uint16_t port, const std::string& type) {
    RawPeer client;
    ProbeFigures figures;
    if (!client.connect(port)) {
        figures.lost = PROBES;
        return figures;
    }
    std::vector<double> waits;
    for (int i = 0; i < PROBES; ++i) {
        const auto start = steady_clock::now();
        client.send_text(R"({"id":"probe","type":")" + type + R"("})");
        if (!client.read_text(seconds(10))) {
            ++figures.lost;
            continue;
        }
        waits.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
        // The pause comes after the wait is recorded, so it spaces the probes out without adding
        // to any figure.
        std::this_thread::sleep_for(milliseconds(5));
    }
    if (waits.empty()) {
        return figures;
    }
    std::sort(waits.begin(), waits.end());
    figures.median_ms = waits[waits.size() / 2];
    // With all 150 waits present the index is 150 * 99 / 100 = 148, the second longest wait; the
    // median is at index 75.
    figures.p99_ms = waits[std::min(waits.size() - 1, waits.size() * 99 / 100)];
    figures.max_ms = waits.back();
    return figures;
}

void BM_server_probe_while_others_misbehave(benchmark::State& state) {
    const bool non_readers = state.range(0) == 1;
    const std::string type = state.range(1) == 0 ? "ping" : "get_maintenance";
    state.SetLabel(std::string(non_readers ? "non-readers, " : "flood, ") + type);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    kelvaro::bench::avoid_server_cpus();

    kelvaro::bench::BenchDir data("kelvaro-bench-misbehave");
    kelvaro::bench::seed_accounts(data.path(), SEEDED_PLAYERS);
    kelvaro::test::ServerChild server(data.path(), kelvaro::bench::server_options());
    if (!server.up()) {
        state.SkipWithError("kelvaro-server did not start (build the kelvaro-server target)");
        return;
    }
    // The baseline comes from the same server before any misbehaving client connects, so it must
    // stay above the connection loop.
    const ProbeFigures quiet = probe(server.port(), type);
    std::atomic<bool> stop{false};
    std::vector<RawPeer> clients(non_readers ? NON_READERS : FLOODERS);
    for (auto& client : clients) {
        if (!client.connect(server.port())) {
            state.SkipWithError("a misbehaving client could not connect");
            return;
        }
    }
    std::thread flooder;
    if (non_readers) {
        // These sends run on this thread and finish before the probe starts: 100 x 64 = 6,400
        // requests. The clients stay open and unread until the function returns.
        for (auto& client : clients) {
            for (int i = 0; i < NON_READER_REQUESTS; ++i) {
                client.send_text(LIST_REQUEST);
            }
        }
    } else {
        flooder = std::thread(flood, std::ref(clients), std::cref(stop));
    }
    // Gives the load time to build up before the timed probe.
    std::this_thread::sleep_for(milliseconds(300));
    ProbeFigures busy;
    for (auto _ : state) {
        busy = probe(server.port(), type);
    }
    stop = true;
    // Only the flood case starts a thread. It holds references to the clients and the stop flag,
    // so it has to be joined before they go out of scope.
    if (flooder.joinable()) {
        flooder.join();
    }
    state.counters["quiet_median_ms"] = quiet.median_ms;
    state.counters["median_ms"] = busy.median_ms;
    state.counters["p99_ms"] = busy.p99_ms;
    state.counters["max_ms"] = busy.max_ms;
    state.counters["lost"] = busy.lost;
}
// The first argument picks flood (0) or non-readers (1), the second "ping" (0) or
// "get_maintenance" (1).
BENCHMARK(BM_server_probe_while_others_misbehave)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
