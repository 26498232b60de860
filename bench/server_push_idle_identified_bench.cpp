// The resident memory of a kelvaro-server process (a child process, so the figure is its own)
// holding 1,000 and 10,000 idle push connections, each identified as its own player.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <vector>

#include "net/http_client.h"
#include "server_bench_dir.h"
#include "support/process_figures.h"
#include "support_bench_server.h"
#include "support_push_accounts.h"

namespace {

// Parsing is told not to throw, so a body that is not valid JSON fails the object check and gives
// -1, as does an object without the field. A count of -1 therefore means unknown, not zero.
int identified_on_server(const std::string& host) {
    const auto reply = kelvaro::http_get("http://" + host, "/online");
    const auto body = kelvaro::Json::parse(reply.body, nullptr, false);
    return body.is_object() ? body.value("identified_connections", -1) : -1;
}

void BM_server_rss_idle_identified(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    // One descriptor per client connection here, and the child has its own limit.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    // The margin of 200 leaves room for descriptors other than the client sockets: 10,000
    // connections need a limit of at least 10,200.
    if (files.rlim_cur < static_cast<rlim_t>(count) + 200) {
        state.SkipWithError("the open-files limit is too low for this many connections");
        return;
    }

    kelvaro::bench::BenchDir data("kelvaro-bench-identified");
    const auto accounts = kelvaro::bench::seed_accounts(data.path(), count);
    kelvaro::test::ServerChild server(data.path(), kelvaro::bench::server_options());
    if (!server.up()) {
        state.SkipWithError("kelvaro-server did not start (build the kelvaro-server target)");
        return;
    }
    const auto port = server.port();
    long before = 0, after = 0;
    int identified = 0;
    for (auto _ : state) {
        // Read once the server is up and the accounts are seeded, so neither counts as growth
        // caused by the connections.
        before = kelvaro::test::resident_kib(server.pid());
        std::vector<kelvaro::test::RawPeer> clients(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (!kelvaro::bench::identify_raw(clients[i], port, accounts[i])) {
                state.SkipWithError("a connection could not identify");
                return;
            }
        }
        // Asked while every client is still open, so the figure shows whether the server really
        // holds the full number at the moment its memory is read.
        identified = identified_on_server(server.host());
        after = kelvaro::test::resident_kib(server.pid());
        // Dropping the clients is kept out of the timed part, and it must follow the second memory
        // reading.
        state.PauseTiming();
        clients.clear();
        state.ResumeTiming();
    }
    state.counters["identified"] = identified;
    state.counters["rss_before_kib"] = static_cast<double>(before);
    state.counters["rss_with_idle_kib"] = static_cast<double>(after);
    // Growth shared out over the connections: 20,000 KiB more with 1,000 clients would be 20 KiB
    // each. It includes whatever the server allocated while identifying them.
    state.counters["kib_per_connection"] =
        static_cast<double>(after - before) / static_cast<double>(count);
}
// Each size runs the function afresh with its own server process, so the larger run does not start
// from memory the smaller one left behind.
BENCHMARK(BM_server_rss_idle_identified)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
