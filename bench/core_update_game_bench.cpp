// update_game under a wave-10 load: 45 bots and a boss chasing the player, 150 bullets in
// flight, 10 power-ups falling. Each iteration rebuilds the load (untimed) and times one
// frame, so every measured frame sees the same world.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/wave_simulation.h"

namespace {

using namespace kelvaro;

struct Wave10 {
    ManualClock clock{500'000};
    RandomEngine rng{2024};
    RunPorts ports;
    GameSession game;
    Wave10() {
        reset_game(game, RunMode::Single, env());
        game.wave.wave = 10;
        game.wave.enemies_per_wave = 45;
        game.wave.enemies_spawned_this_wave = 45;
        game.wave.player_invulnerable_timer = 1'000'000;  // contacts must not thin the crowd
        auto& bots = game.world.bots;
        for (int i = 0; i < 45; ++i) {
            const Bot bot{IntRect{20 + (i % 9) * 95, 80 + (i / 9) * 100, 32, 32},
                          game.wave.next_bot_id++};
            game.wave.bot_health[bot.id] = 20;
            bots.push_back(bot);
        }
        const Bot boss{IntRect{600, 400, 64, 64}, game.wave.next_bot_id++};
        game.wave.boss_health[boss.id] = 500;
        bots.push_back(boss);
        const double now = clock.epoch_seconds();
        for (int i = 0; i < 150; ++i) {
            const double angle = i * 0.37;
            game.world.bullets.push_back(Bullet{IntRect{(i * 37) % 880, 70 + (i * 53) % 540, 4, 4},
                                                10.0 * std::cos(angle), 10.0 * std::sin(angle), now,
                                                std::nullopt});
        }
        for (int i = 0; i < 10; ++i) {
            game.world.power_ups.push_back(
                PowerUp{"health", IntRect{40 + i * 80, 100 + i * 30, 16, 16}, 0});
        }
        clock.advance_ms(17);
    }
    SimulationEnv env() { return SimulationEnv{clock, rng, ports}; }
};

void BM_UpdateGameWave10(benchmark::State& state) {
    std::int64_t bullets_left = 0;
    for (auto _ : state) {
        auto load = std::make_unique<Wave10>();
        const SimulationEnv env = load->env();
        const auto start = std::chrono::steady_clock::now();
        update_game(load->game, env);
        const auto end = std::chrono::steady_clock::now();
        // Reported because of UseManualTime below; building and freeing the load stay outside the
        // figure.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Summed over the run, then divided by the iteration count through kAvgIterations: 1000
        // frames leaving 140 bullets each would report 140.
        bullets_left += static_cast<std::int64_t>(load->game.world.bullets.size());
        benchmark::DoNotOptimize(load->game.wave.score);
    }
    state.counters["bullets_after_frame"] =
        benchmark::Counter(static_cast<double>(bullets_left), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateGameWave10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
