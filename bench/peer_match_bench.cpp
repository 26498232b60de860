// The peer host's tick at wave 10 with 8 connected clients (simulate, encode the state, mirror
// it into the host's own view, send it over loopback TCP to each client), its parts, the size
// of one "state" line and what it costs per client per second at 30 ticks, and a client
// applying one state. Each iteration rebuilds the load (untimed) and times one tick.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "core/game_session.h"
#include "match/match_tick.h"
#include "match/wire_codec.h"
#include "multiplayer/host_view_mirror.h"
#include "multiplayer/peer_state_apply.h"
#include "net/tcp_listener.h"

namespace {

using namespace kelvaro;
using SteadyClock = std::chrono::steady_clock;

constexpr double NOW = 1'800'000'000.0;
constexpr int CLIENTS = 8;

// A wave-10 match: the host and 8 players spread over the field, 44 enemies and the boss,
// 150 bullets in flight, 3 power-ups, a few toasts; scenery as a map of 900 x 700 has it.
struct Wave10Match {
    MatchState state = new_match_state(NOW - 60);
    std::vector<IntRect> scenery;
    RandomEngine rng{2024};

    Wave10Match() {
        state.wave = 10;
        state.enemies_per_wave = match_wave_enemies(10);
        state.enemies_spawned = 30;
        state.spawn_interval = match_spawn_interval(10);
        state.last_enemy_spawn = NOW;
        state.last_power_up_spawn = NOW;
        state.tick = 12'345;
        state.score = 3'210;
        for (int i = 0; i <= CLIENTS; ++i) {
            MatchPlayer p;
            p.x = 60 + i * 95;
            p.y = 150 + (i % 3) * 150;
            p.left = i % 2 == 0;
            p.up = i % 3 == 0;
            p.shoot = true;
            p.rapid_fire_timer = 300;
            p.weapon = i % 2 == 0 ? "Rifle" : "Shotgun";
            p.mouse_x = 450;
            p.mouse_y = 100;
            p.color = "blue";
            p.rank = "player";
            p.invulnerable = 1'000;  // contacts must not thin the crowd
            state.players.put(i == 0 ? "hoster" : "player" + std::to_string(i), p);
        }
        for (int i = 0; i < 44; ++i) {
            state.enemies.push_back(MatchEnemy{"z" + std::to_string(1'799'999'000'000 + i),
                                               20.0 + (i % 11) * 80, 80.0 + (i / 11) * 120, 32, 32,
                                               20});
        }
        state.enemies.push_back(MatchEnemy{"z1799999999999", 600, 400, 64, 64, 500});
        for (int i = 0; i < 150; ++i) {
            const double angle = i * 0.37;
            state.bullets.push_back(HostBullet{
                "b1799999999" + std::to_string(i) + "-0", static_cast<double>((i * 37) % 880),
                70.0 + (i * 53) % 540, 20 * std::cos(angle), 20 * std::sin(angle), "player1", 14});
        }
        for (int i = 0; i < 3; ++i) {
            state.power_ups.push_back(
                MatchPowerUp{"p17999999" + std::to_string(i), "shield", 100 + i * 200, 500});
        }
        state.notify("player3 killed a zombie!", Rgb{255, 200, 50}, NOW);
        state.notify("player5 took 20 damage!", Rgb{255, 100, 100}, NOW);
        for (int i = 0; i < 23; ++i) {
            scenery.push_back(IntRect{(i * 131) % 850, 90 + (i * 71) % 480, 32, 38});
        }
    }
    TickEnv env() { return TickEnv{NOW, 900, 700, "grass", 1.0, scenery, rng}; }
};

// 8 clients on loopback whose bytes a thread reads and drops, as clients that keep up do.
struct LoopbackClients {
    std::unique_ptr<TcpListener> listener = TcpListener::open("127.0.0.1", 0, 16);
    std::vector<std::unique_ptr<TcpStream>> host_side;
    std::vector<std::unique_ptr<TcpStream>> client_side;
    std::atomic<bool> stop{false};
    std::thread drain;

    LoopbackClients() {
        for (int i = 0; i < CLIENTS; ++i) {
            client_side.push_back(
                TcpStream::connect("127.0.0.1", listener->port(), std::chrono::seconds(3)));
            std::unique_ptr<TcpStream> accepted;
            while (!(accepted = listener->accept())) {
                std::this_thread::yield();
            }
            host_side.push_back(std::move(accepted));
        }
        drain = std::thread([this] {
            std::vector<char> buffer(1 << 16);
            while (!stop) {
                for (auto& c : client_side) {
                    while (c->read_some(buffer.data(), buffer.size()).status ==
                           TcpReadStatus::Data) {
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~LoopbackClients() {
        stop = true;
        drain.join();
    }
    // Waits until the clients have read everything sent so far (untimed).
    void settle() {
        for (auto& h : host_side) {
            while (h->queued() > 0) {
                h->flush();
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }
};

template <typename Body>
void timed(benchmark::State& state, Body body) {
    for (auto _ : state) {
        auto match = std::make_unique<Wave10Match>();
        const auto start = SteadyClock::now();
        body(*match);
        const auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(match->state.score);
    }
}

void BM_PeerHostTickWave10With8Clients(benchmark::State& state) {
    LoopbackClients clients;
    GameSession view;
    for (auto _ : state) {
        auto match = std::make_unique<Wave10Match>();
        clients.settle();
        const auto start = SteadyClock::now();
        (void)simulate_tick(match->state, match->env());
        const std::string line = encode_state(match->state);
        mirror_host_view(view, match->state, "hoster", 1'000, NOW);
        for (auto& c : clients.host_side) {
            c->send(line);
        }
        end_tick(match->state);
        const auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_PeerHostTickWave10With8Clients)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PeerHostSimulateWave10(benchmark::State& state) {
    timed(state, [](Wave10Match& match) { (void)simulate_tick(match.state, match.env()); });
}
BENCHMARK(BM_PeerHostSimulateWave10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The encoding alone, with the line's size and the bytes each client receives per second.
void BM_PeerStateEncodeWave10(benchmark::State& state) {
    std::size_t bytes = 0;
    timed(state, [&bytes](Wave10Match& match) { bytes = encode_state(match.state).size(); });
    state.counters["state_line_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_client_per_s"] = static_cast<double>(bytes * MATCH_TICK_RATE);
}
BENCHMARK(BM_PeerStateEncodeWave10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A client taking one wave-10 state: the line parsed, read and applied under the lock.
void BM_PeerClientApplyStateWave10(benchmark::State& state) {
    Wave10Match match;
    const std::string line = encode_state(match.state);
    for (auto _ : state) {
        auto game = std::make_unique<GameSession>();
        game->world.players = {IntRect{100, 300, 32, 32}};
        const auto start = SteadyClock::now();
        const auto message = parse_wire_line(line);
        apply_peer_state(*game, decode_state(*message),
                         StateArrival{"player4", NOW, 1'000, 900, 700});
        const auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(game->world.bots.size());
    }
}
BENCHMARK(BM_PeerClientApplyStateWave10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Only the part under the match-world lock: the state already read.
void BM_PeerClientApplyDecodedStateWave10(benchmark::State& state) {
    Wave10Match match;
    const StateMessage message = decode_state(*parse_wire_line(encode_state(match.state)));
    for (auto _ : state) {
        auto game = std::make_unique<GameSession>();
        game->world.players = {IntRect{100, 300, 32, 32}};
        const auto start = SteadyClock::now();
        apply_peer_state(*game, message, StateArrival{"player4", NOW, 1'000, 900, 700});
        const auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(game->world.bots.size());
    }
}
BENCHMARK(BM_PeerClientApplyDecodedStateWave10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
