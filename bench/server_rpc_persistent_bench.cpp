// Request/reply over persistent connections: 64 callers, each with one request in flight on a
// WebSocket of its own, against kelvaro-server in a child process pinned to two cores (see
// support_bench_server.h); the callers run on the other cores. Reports replies per second,
// latency percentiles, and the server's CPU time and context switches per reply.
// "ping" is answered without leaving the connection's thread; "get_maintenance" reads the
// database, so it goes through the worker pool.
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
#include "support/process_figures.h"
#include "support/raw_peer.h"
#include "support_bench_server.h"

namespace {

using namespace std::chrono;
using kelvaro::test::RawPeer;

// Split evenly over the client threads, 64 / 4 = 16 connections each.
constexpr int CALLERS = 64;
constexpr int CLIENT_THREADS = 4;
constexpr auto WARM_UP = milliseconds(700);
constexpr auto WINDOW = seconds(3);
// Indexed by the benchmark's argument, so the order here must match the Arg values registered at
// the end.
const char* const REQUEST_TYPES[] = {"ping", "get_maintenance"};

// Moves forward only, set by the benchmark thread and read by the callers. Replies are exchanged
// in every phase before DONE but recorded only in MEASURING.
enum Phase { WARMING, MEASURING, DONE };

// One per client thread, written by that thread alone and read after it is joined, which is why it
// needs no lock.
struct CallerResults {
    std::vector<double> latencies_us;
    bool failed = false;
};

// Closed loop: every reply is answered at once with the caller's next request.
void run_callers(std::vector<RawPeer>& clients, std::size_t begin, std::size_t end,
                 const std::string& type, const std::atomic<int>& phase, CallerResults& results) {
    kelvaro::bench::avoid_server_cpus();
    const std::size_t count = end - begin;
    // The request texts are built once, so the loop spends no time formatting. Here and in the two
    // vectors below, the index is local to the thread, while the matching client is at begin + i.
    std::vector<std::string> requests;
    std::vector<steady_clock::time_point> sent(count);
    std::vector<pollfd> waiting;
    for (std::size_t i = 0; i < count; ++i) {
        requests.push_back(R"({"id":"c)" + std::to_string(begin + i) + R"(","type":")" + type +
                           R"("})");
        waiting.push_back({clients[begin + i].fd(), POLLIN, 0});
    }
    // The first request of each caller starts its loop; from then on a send happens only after a
    // reply.
    for (std::size_t i = 0; i < count; ++i) {
        sent[i] = steady_clock::now();
        if (!clients[begin + i].send_text(requests[i])) {
            results.failed = true;
            return;
        }
    }
    // Room set aside up front keeps the vector from reallocating during the window, unless a
    // thread records more than 200,000 replies.
    results.latencies_us.reserve(200000);
    while (phase.load(std::memory_order_relaxed) != DONE) {
        // The 100 ms limit bounds how long a thread without replies takes to notice DONE. A
        // timeout returns 0, leaves every revents at zero and simply goes round again.
        if (poll(waiting.data(), waiting.size(), 100) < 0) {
            results.failed = true;
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!waiting[i].revents) {
                continue;
            }
            RawPeer& client = clients[begin + i];
            if (!client.pull()) {
                results.failed = true;
                return;
            }
            while (client.take_text()) {
                const auto now = steady_clock::now();
                // What counts is when the reply arrives, not when its request was sent. A request
                // sent late in the warm-up and answered in the window is recorded with its full
                // latency.
                if (phase.load(std::memory_order_relaxed) == MEASURING) {
                    results.latencies_us.push_back(
                        duration<double, std::micro>(now - sent[i]).count());
                }
                // The same clock reading ends one latency and starts the next, so the time spent
                // recording a reply is charged to the following request.
                sent[i] = now;
                if (!client.send_text(requests[i])) {
                    results.failed = true;
                    return;
                }
            }
        }
    }
}

void BM_server_rpc_persistent_64_callers(benchmark::State& state) {
    const std::string type = REQUEST_TYPES[state.range(0)];
    state.SetLabel(type);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    kelvaro::bench::BenchDir data("kelvaro-bench-persistent");
    kelvaro::test::ServerChild server(data.path(), kelvaro::bench::server_options());
    if (!server.up()) {
        state.SkipWithError("kelvaro-server did not start (build the kelvaro-server target)");
        return;
    }
    std::vector<RawPeer> clients(CALLERS);
    for (auto& client : clients) {
        if (!client.connect(server.port())) {
            state.SkipWithError("a caller could not connect");
            return;
        }
    }
    double replies = 0, seconds_measured = 0, cpu_us = 0, switches = 0;
    std::vector<double> latencies;
    bool failed = false;
    for (auto _ : state) {
        std::atomic<int> phase{WARMING};
        std::vector<CallerResults> results(CLIENT_THREADS);
        std::vector<std::thread> threads;
        for (int t = 0; t < CLIENT_THREADS; ++t) {
            // Multiplying before dividing gives adjoining ranges: thread 1 gets callers 16 up to
            // but not including 32. Because the ranges do not overlap, the threads can share the
            // client vector without a lock.
            const auto begin = static_cast<std::size_t>(t * CALLERS / CLIENT_THREADS);
            const auto end = static_cast<std::size_t>((t + 1) * CALLERS / CLIENT_THREADS);
            threads.emplace_back(run_callers, std::ref(clients), begin, end, std::cref(type),
                                 std::cref(phase), std::ref(results[static_cast<std::size_t>(t)]));
        }
        std::this_thread::sleep_for(WARM_UP);
        // The server's counters are read just outside the window on both sides, before MEASURING
        // is set and after DONE. Keep this order so that the cost of every counted reply falls
        // between the readings.
        const double cpu_before = kelvaro::bench::cpu_time_us(server.pid());
        const long switches_before = kelvaro::test::context_switches(server.pid());
        const auto start = steady_clock::now();
        phase = MEASURING;
        std::this_thread::sleep_for(WINDOW);
        phase = DONE;
        // Taken before the joins, so waiting for threads to leave their poll does not lengthen the
        // measured time.
        const auto stop = steady_clock::now();
        cpu_us = kelvaro::bench::cpu_time_us(server.pid()) - cpu_before;
        switches =
            static_cast<double>(kelvaro::test::context_switches(server.pid()) - switches_before);
        // The results may be read only after this, and the phase and results that the threads
        // refer to are local to the iteration.
        for (auto& thread : threads) {
            thread.join();
        }
        seconds_measured = duration<double>(stop - start).count();
        for (auto& result : results) {
            failed = failed || result.failed;
            latencies.insert(latencies.end(), result.latencies_us.begin(),
                             result.latencies_us.end());
        }
        replies = static_cast<double>(latencies.size());
    }
    // One broken connection discards the whole run, since the remaining callers would put a
    // lighter load on the server. The empty check also protects the divisions and back() below.
    if (failed || latencies.empty()) {
        state.SkipWithError("a caller's connection failed");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    // Takes a fraction and needs the latencies sorted. With 200 of them, 0.50 picks index 100; the
    // cap keeps a fraction of 1.0 on the last element. Dividing by 1000 turns microseconds into
    // milliseconds.
    auto percentile = [&](double p) {
        return latencies[std::min(
                   latencies.size() - 1,
                   static_cast<std::size_t>(p * static_cast<double>(latencies.size())))] /
               1000.0;
    };
    state.counters["replies_per_s"] = replies / seconds_measured;
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["max_ms"] = latencies.back() / 1000.0;
    state.counters["server_cpu_us_per_reply"] = cpu_us / replies;
    state.counters["server_switches_per_reply"] = switches / replies;
    state.counters["server_threads"] = kelvaro::test::thread_count(server.pid());
}
// The single iteration matters: latencies add up across iterations, while the CPU time, switches
// and measured seconds are overwritten, so the ratios hold for one pass only.
BENCHMARK(BM_server_rpc_persistent_64_callers)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
