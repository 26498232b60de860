// A member's game taking one pushed "match_state" of a wave-10 match the backend runs (9
// players, 44 enemies and the boss, 150 bullets, 3 power-ups): the frame as the push listener
// parses it, then read and applied whole under the match-world lock; and the application
// alone, the frame already parsed. Between iterations (untimed) the clock moves on by one
// state interval and the local square goes back.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <string>

#include "core/client.h"
#include "multiplayer/relay_state_apply.h"

namespace {

using namespace kelvaro;
using SteadyClock = std::chrono::steady_clock;

Json wave10_state() {
    Json players = Json::array();
    for (int i = 0; i <= 8; ++i) {
        players.push_back({{"username", i == 0 ? "leader" : "player" + std::to_string(i)},
                           {"x", 60 + i * 95},
                           {"y", 150 + (i % 3) * 150},
                           {"health", 80},
                           {"max_health", 100},
                           {"color", "blue"},
                           {"rank", "player"}});
    }
    Json bots = Json::array();
    for (int i = 0; i < 44; ++i) {
        bots.push_back({{"id", "z" + std::to_string(1'799'999'000'000 + i)},
                        {"x", 20 + (i % 11) * 80},
                        {"y", 80 + (i / 11) * 120},
                        {"w", 32},
                        {"h", 32},
                        {"hp", 20}});
    }
    bots.push_back(
        {{"id", "z1799999999999"}, {"x", 600}, {"y", 400}, {"w", 64}, {"h", 64}, {"hp", 500}});
    Json bullets = Json::array();
    for (int i = 0; i < 150; ++i) {
        const double angle = i * 0.37;
        bullets.push_back({{"id", "b1799999999" + std::to_string(i) + "-0"},
                           {"x", (i * 37) % 880},
                           {"y", 70 + (i * 53) % 540},
                           {"vx", std::trunc(20 * std::cos(angle))},
                           {"vy", std::trunc(20 * std::sin(angle))},
                           {"owner", "player1"}});
    }
    Json power_ups = Json::array();
    for (int i = 0; i < 3; ++i) {
        power_ups.push_back({{"id", "p17999999" + std::to_string(i)},
                             {"type", "shield"},
                             {"x", 100 + i * 200},
                             {"y", 500}});
    }
    return Json{{"server_id", 12},     {"tick", 12'345},       {"wave", 10},
                {"enemies_alive", 45}, {"enemies_target", 45}, {"players", players},
                {"bullets", bullets},  {"bots", bots},         {"powerups", power_ups}};
}

struct Member {
    ManualClock clock{1'000, 1'800'000'000.0};
    Client client{clock, RandomEngine(4)};

    Member() {
        client.backend.nickname.set("player4");
        client.game.match.is_match_client = true;
        client.game.match.is_backend_match = true;
    }
    // One state interval later, with the square back: the other players' histories hold the
    // last second of states, as in play.
    void next_state() {
        clock.advance_ms(33);
        std::lock_guard lock(client.game.world.mutex);
        client.game.world.players = {IntRect{100, 300, 32, 32}};
    }
};

void BM_RelayClientApplyFrameWave10(benchmark::State& state) {
    const std::string frame =
        Json{{"type", "match_state"}, {"id", 12}, {"data", wave10_state()}}.dump();
    Member member;
    for (auto _ : state) {
        member.next_state();
        const auto start = SteadyClock::now();
        const Json parsed = Json::parse(frame, nullptr, false);
        _apply_backend_match_state(member.client, parsed["data"]);
        const auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_RelayClientApplyFrameWave10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RelayClientApplyParsedStateWave10(benchmark::State& state) {
    const Json data = wave10_state();
    Member member;
    for (auto _ : state) {
        member.next_state();
        const auto start = SteadyClock::now();
        _apply_backend_match_state(member.client, data);
        const auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_RelayClientApplyParsedStateWave10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
