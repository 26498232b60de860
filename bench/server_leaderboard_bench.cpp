// "get_leaderboard" over 100,000 accounts (1 in 100 banned): the query the server's worker
// runs, and the whole exchange as the game makes it (connect, send, reply, close) against the
// real server in this process. The goal is 2 ms or less a request on the server.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "backend/ws_rpc_request.h"
#include "platform/clock.h"
#include "server/backend_server.h"
#include "server/storage/database.h"
#include "server/storage/ranking_store.h"
#include "server_bench_dir.h"

namespace {

using namespace kelvaro;

constexpr int ACCOUNTS = 100'000;

// Accounts with random scores, as many runs would leave them.
void fill_accounts(server::Database& db) {
    db.with([](SQLite::Database& raw) {
        SQLite::Transaction transaction(raw);
        SQLite::Statement insert(raw,
                                 "INSERT INTO players (username, password_hash, score, level, "
                                 "banned, created_at) VALUES (?, 'x', ?, ?, ?, 0)");
        std::mt19937 random(7);
        std::uniform_int_distribution<int> score(0, 500'000);
        for (int i = 0; i < ACCOUNTS; ++i) {
            const int points = score(random);
            insert.reset();
            insert.bind(1, "player" + std::to_string(i));
            insert.bind(2, points);
            insert.bind(3, points / 100 + 1);
            insert.bind(4, i % 100 == 0 ? 1 : 0);
            insert.exec();
        }
        transaction.commit();
    });
}

void BM_leaderboard_query_100k(benchmark::State& state) {
    bench::BenchDir dir("kelvaro-bench-leaderboard");
    server::Database db(server::database_path(dir.path()));
    fill_accounts(db);
    server::RankingStore ranking(db);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ranking.leaderboard(15));
    }
}
BENCHMARK(BM_leaderboard_query_100k)->Unit(benchmark::kMicrosecond);

void BM_get_leaderboard_exchange_100k(benchmark::State& state) {
    bench::BenchDir dir("kelvaro-bench-leaderboard-rpc");
    std::filesystem::create_directories(dir.path() / "data");
    {
        server::Database db(server::database_path(dir.path() / "data"));
        fill_accounts(db);
    }
    SystemClock clock;
    server::ServerOptions options;
    options.port = 0;
    options.data_dir = dir.path() / "data";
    options.password_limits = server::PasswordLimits::minimum();
    server::BackendServer backend(options, clock);
    backend.start();
    const std::string url = "ws://" + backend.address() + "/ws";
    std::int64_t failures = 0;
    for (auto _ : state) {
        const auto reply = ws_rpc_request(url, "get_leaderboard", Json{{"limit", 15}}, 5);
        if (!reply || (*reply)["leaderboard"].size() != 15) {
            ++failures;
        }
    }
    backend.stop();
    state.counters["failures"] = benchmark::Counter(static_cast<double>(failures));
}
BENCHMARK(BM_get_leaderboard_exchange_100k)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
