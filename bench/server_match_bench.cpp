// The matches the server runs itself: how many 4-player matches its ticker threads keep at 30
// ticks a second. Each iteration is one round of a ticker: every match of its share takes its
// members' inputs, ticks, writes its "match_state" and hands it to its members' connections
// (counting fakes here; the sockets' writes belong to the I/O threads). Two benchmark threads
// stand for the two tickers; run the program under `taskset -c 0,1` for a server on two
// cores. Figures: a round's p50 and p99 (a round must stay within 33.3 ms), state bytes per
// member per second, and heap bytes per match.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/matches/match_limits.h"
#include "server/matches/match_scenery.h"
#include "server/matches/server_match.h"
#include "server/transport/connection_registry.h"

namespace {

using namespace kelvaro;
using namespace kelvaro::server;
using SteadyClock = std::chrono::steady_clock;

constexpr double START = 1'800'000'000.0;
constexpr double TICK = 1.0 / SERVER_MATCH_TICK_RATE;
constexpr int MEMBERS = 4;
// Matches are played this long before the rounds are timed, so their worlds are busy (waves
// under way, bullets in flight).
constexpr int WARM_UP_TICKS = 20 * SERVER_MATCH_TICK_RATE;

struct CountingConnection final : PushConnection {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> frames{0};
    void push_shared(std::shared_ptr<const std::string> frame) override {
        bytes += frame->size();
        frames += 1;
    }
    void close() override {}
};

// What a playing member sends: moving back and forth, firing on every other tick, aiming at
// a point that sweeps the field.
MatchInput input_of(int member, std::int64_t tick) {
    MatchInput input;
    const bool phase = ((tick / 15) + member) % 2 == 0;
    input.left = phase;
    input.right = !phase;
    input.up = (tick / 40 + member) % 3 == 0;
    input.down = (tick / 40 + member) % 3 == 1;
    input.shoot = tick % 2 == 0;
    input.mouse_x = static_cast<int>((tick * 7 + member * 200) % SERVER_MATCH_WIDTH);
    input.mouse_y = 60 + static_cast<int>((tick * 3 + member * 90) % 550);
    return input;
}

struct Load {
    ConnectionRegistry registry;
    std::vector<std::shared_ptr<CountingConnection>> connections;
    std::vector<std::unique_ptr<ServerMatch>> matches;
    std::size_t heap_per_match = 0;

    explicit Load(int count) {
        const auto heap_before = mallinfo2().uordblks;
        const char* maps[] = {"grass", "desert", "snow", "forest"};
        std::int64_t player = 1;
        for (int m = 0; m < count; ++m) {
            std::vector<MatchMemberInfo> members;
            for (int i = 0; i < MEMBERS; ++i, ++player) {
                members.push_back({player, "p" + std::to_string(player), "blue", "player", player});
            }
            const char* map = maps[m % 4];
            matches.push_back(std::make_unique<ServerMatch>(m + 1, map, std::move(members),
                                                            server_match_scenery(map), START,
                                                            static_cast<std::uint32_t>(m)));
        }
        for (std::int64_t id = 1; id < player; ++id) {
            auto connection = std::make_shared<CountingConnection>();
            const auto cid = registry.add(connection);
            registry.identify(cid, {id, "p" + std::to_string(id), "p" + std::to_string(id)});
            connections.push_back(std::move(connection));
        }
        for (std::int64_t tick = 0; tick < WARM_UP_TICKS; ++tick) {
            round(0, matches.size(), tick);
        }
        // What the matches hold once busy (with the fake connections', which are few).
        heap_per_match = (mallinfo2().uordblks - heap_before) / static_cast<std::size_t>(count);
    }

    void round(std::size_t begin, std::size_t end, std::int64_t tick) {
        const double now = START + static_cast<double>(tick) * TICK;
        for (std::size_t m = begin; m < end; ++m) {
            ServerMatch& match = *matches[m];
            const auto ids = match.member_ids();
            for (int i = 0; i < MEMBERS; ++i) {
                match.take_input(ids[static_cast<std::size_t>(i)], input_of(i, tick), now);
            }
            const ServerMatch::Tick result = match.tick(now);
            if (result.frame) {
                registry.push_shared_to_players(ids, result.frame);
            }
        }
    }

    std::uint64_t bytes() const {
        std::uint64_t total = 0;
        for (const auto& connection : connections) {
            total += connection->bytes;
        }
        return total;
    }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

std::unique_ptr<Load> shared_load;
std::mutex durations_mutex;
std::vector<double> durations_ms;
std::atomic<int> threads_done{0};

void BM_server_match_rounds(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (state.thread_index() == 0) {
        shared_load = std::make_unique<Load>(count);
        durations_ms.clear();
        threads_done = 0;
    }
    // Each ticker has its share of the matches, as the server's do.
    const auto share = static_cast<std::size_t>(count) / static_cast<std::size_t>(state.threads());
    const std::size_t begin = share * static_cast<std::size_t>(state.thread_index());
    const std::size_t end = state.thread_index() + 1 == state.threads()
                                ? static_cast<std::size_t>(count)
                                : begin + share;
    std::vector<double> mine;
    std::uint64_t bytes_before = 0;
    std::int64_t tick = WARM_UP_TICKS;
    for (auto _ : state) {  // the loop's start waits for every thread: the load exists by then
        Load& load = *shared_load;
        if (mine.empty() && state.thread_index() == 0) {
            bytes_before = load.bytes();
        }
        const auto started = SteadyClock::now();
        load.round(begin, end, tick++);
        mine.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count());
    }
    {
        std::lock_guard lock(durations_mutex);
        durations_ms.insert(durations_ms.end(), mine.begin(), mine.end());
    }
    threads_done += 1;
    if (state.thread_index() != 0) {
        return;
    }
    while (threads_done.load() < state.threads()) {
        std::this_thread::yield();
    }
    Load& load = *shared_load;
    const double member_seconds = static_cast<double>(mine.size()) / SERVER_MATCH_TICK_RATE *
                                  static_cast<double>(count * MEMBERS);
    state.counters["bytes_per_member_s"] =
        static_cast<double>(load.bytes() - bytes_before) / std::max(1.0, member_seconds);
    state.counters["heap_bytes_per_match"] = static_cast<double>(load.heap_per_match);
    state.counters["still_playing"] =
        static_cast<double>(std::count_if(load.matches.begin(), load.matches.end(),
                                          [](const auto& match) { return !match->over(); }));
    std::lock_guard lock(durations_mutex);
    state.counters["round_p50_ms"] = percentile(durations_ms, 0.50);
    state.counters["round_p99_ms"] = percentile(durations_ms, 0.99);
    state.counters["within_tick"] = percentile(durations_ms, 0.99) < 1000.0 * TICK ? 1 : 0;
}

BENCHMARK(BM_server_match_rounds)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Threads(SERVER_MATCH_TICKERS)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
