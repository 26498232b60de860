// Relayed matches end to end: kelvaro-server as a child process on two CPUs (see
// support_bench_server.h), 4-player lobbies whose leaders start without an address, and every
// member a raw loopback WebSocket sending "match_input" 30 times a second while reading what
// is pushed. Each iteration is one second of play, after three untimed seconds. Figures: the
// ticks a second the matches advance (30 when the server keeps its tick, read from the states'
// `tick`), the states each member reads a second and their bytes, the server's CPU share and its
// resident memory per match (over the same server idle with its players identified).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "server_bench_dir.h"
#include "support/process_figures.h"
#include "support/raw_peer.h"
#include "support/ws_requests.h"
#include "support_bench_server.h"
#include "support_push_accounts.h"

namespace {

using namespace std::chrono_literals;
using kelvaro::Json;
using kelvaro::test::RawPeer;
using SteadyClock = std::chrono::steady_clock;

constexpr int MEMBERS = 4;
constexpr int CLIENT_THREADS = 4;

void raise_open_files_limit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

// One request on a peer and its reply (pushed frames before it are dropped).
Json exchange(RawPeer& peer, const std::string& id, const std::string& type, const Json& payload) {
    kelvaro::test::send_request(peer, id, type, payload);
    for (int i = 0; i < 200; ++i) {
        const auto frame = kelvaro::test::read_json(peer, 10s);
        if (!frame) {
            return nullptr;
        }
        // Pushed events carry the server's id as a number; a reply echoes ours as text.
        if (frame->is_object() && frame->contains("status") && (*frame)["id"] == id) {
            return *frame;
        }
    }
    return nullptr;
}

struct Member {
    RawPeer peer;
    kelvaro::bench::SeededAccount account;
    std::int64_t server_id = 0;
};

std::string input_frame(const Member& member, std::int64_t round, int seat) {
    const bool phase = ((round / 15) + seat) % 2 == 0;
    const Json payload = {{"server_id", member.server_id},
                          {"username", member.account.username},
                          {"token", member.account.token},
                          {"left", phase},
                          {"right", !phase},
                          {"up", false},
                          {"down", false},
                          {"shoot", round % 2 == 0},
                          {"mouse_x", (round * 7 + seat * 200) % 900},
                          {"mouse_y", 60 + (round * 3 + seat * 90) % 550}};
    return kelvaro::test::request_text("i", "match_input", payload);
}

// Sends every member's input 30 times a second and reads whatever arrives, counting states.
struct ClientGroup {
    std::vector<Member*> members;
    std::atomic<std::uint64_t> states{0};
    std::atomic<std::uint64_t> state_bytes{0};
    std::atomic<bool> failed{false};
    // The `tick` of the latest state the group's first member read: how far its match is.
    std::atomic<std::int64_t> latest_tick{0};

    void note_tick(const std::string& text) {
        const auto at = text.find("\"tick\":");
        if (at != std::string::npos) {
            latest_tick = std::strtoll(text.c_str() + at + 7, nullptr, 10);
        }
    }

    void play_for(std::chrono::milliseconds length, std::int64_t first_round) {
        const auto start = SteadyClock::now();
        std::int64_t round = first_round;
        auto next = start;
        while (SteadyClock::now() - start < length) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (!members[i]->peer.send_text(
                        input_frame(*members[i], round, static_cast<int>(i % MEMBERS)))) {
                    failed = true;
                }
            }
            ++round;
            next += std::chrono::microseconds(33'333);
            do {
                for (Member* member : members) {
                    member->peer.pull();
                    while (auto text = member->peer.take_text()) {
                        if (text->find("\"type\":\"match_state\"") != std::string::npos) {
                            states += 1;
                            state_bytes += text->size();
                            if (member == members.front()) {
                                note_tick(*text);
                            }
                        }
                    }
                }
                std::this_thread::sleep_for(1ms);
            } while (SteadyClock::now() < next);
        }
    }
};

void BM_server_relayed_matches(benchmark::State& state) {
    raise_open_files_limit();
    const int matches = static_cast<int>(state.range(0));
    kelvaro::bench::BenchDir data("kelvaro-bench-relay");
    const auto accounts = kelvaro::bench::seed_accounts(data.path(), matches * MEMBERS);
    kelvaro::test::ServerChild server(data.path(), kelvaro::bench::server_options());
    if (!server.up()) {
        state.SkipWithError("kelvaro-server did not start (build the kelvaro-server target)");
        return;
    }
    kelvaro::bench::avoid_server_cpus();
    std::vector<Member> members(accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        members[i].account = accounts[i];
        if (!kelvaro::bench::identify_raw(members[i].peer, server.port(), accounts[i])) {
            state.SkipWithError("a member could not identify");
            return;
        }
    }
    const long idle_kib = kelvaro::test::resident_kib(server.pid());
    for (int m = 0; m < matches; ++m) {
        Member& leader = members[static_cast<std::size_t>(m * MEMBERS)];
        const auto auth = [](const Member& member, Json fields) {
            fields["username"] = member.account.username;
            fields["token"] = member.account.token;
            return fields;
        };
        const Json created = exchange(leader.peer, "c", "create_server",
                                      auth(leader, {{"name", "m" + std::to_string(m)},
                                                    {"max_players", MEMBERS},
                                                    {"private", false},
                                                    {"password", ""},
                                                    {"map", "grass"},
                                                    {"created_by", leader.account.username}}));
        const std::int64_t id = created["data"].value("id", std::int64_t{0});
        for (int seat = 0; seat < MEMBERS; ++seat) {
            Member& member = members[static_cast<std::size_t>(m * MEMBERS + seat)];
            member.server_id = id;
            if (seat > 0) {
                exchange(member.peer, "j", "join_server", auth(member, {{"id", id}}));
            }
        }
        const Json started =
            exchange(leader.peer, "s", "start_match",
                     auth(leader, {{"id", id}, {"requestor", leader.account.username}}));
        if (started.value("mode", std::string()) != "backend") {
            const std::string why = "a match did not start: " + started.dump();
            state.SkipWithError(why.c_str());
            return;
        }
    }
    std::vector<ClientGroup> groups(CLIENT_THREADS);
    for (std::size_t i = 0; i < members.size(); ++i) {
        groups[i % CLIENT_THREADS].members.push_back(&members[i]);
    }
    std::int64_t round = 0;
    const auto play_all = [&](std::chrono::milliseconds length) {
        std::vector<std::thread> threads;
        for (auto& group : groups) {
            threads.emplace_back([&group, round, length] { group.play_for(length, round); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        round += length.count() * 30 / 1000;
    };
    play_all(3000ms);  // what queued up while the lobbies were made is read first
    for (auto& group : groups) {
        group.states = 0;
        group.state_bytes = 0;
    }
    std::int64_t ticks_before = 0;
    for (const auto& group : groups) {
        ticks_before += group.latest_tick;
    }
    double cpu_us = 0;
    double wall_s = 0;
    for (auto _ : state) {
        const double cpu_before = kelvaro::bench::cpu_time_us(server.pid());
        const auto started = SteadyClock::now();
        play_all(1000ms);
        wall_s += std::chrono::duration<double>(SteadyClock::now() - started).count();
        cpu_us += kelvaro::bench::cpu_time_us(server.pid()) - cpu_before;
    }
    std::uint64_t states = 0;
    std::uint64_t bytes = 0;
    for (const auto& group : groups) {
        states += group.states;
        bytes += group.state_bytes;
        if (group.failed) {
            state.SkipWithError("a member's connection failed");
        }
    }
    std::int64_t ticks_after = 0;
    for (const auto& group : groups) {
        ticks_after += group.latest_tick;
    }
    const double member_seconds = wall_s * static_cast<double>(members.size());
    // Ticks a second of the matches the groups' first members play (30 when the server keeps up).
    state.counters["ticks_per_s"] =
        static_cast<double>(ticks_after - ticks_before) / CLIENT_THREADS / wall_s;
    state.counters["states_per_member_s"] = static_cast<double>(states) / member_seconds;
    state.counters["bytes_per_member_s"] = static_cast<double>(bytes) / member_seconds;
    state.counters["server_cpu_share"] = cpu_us / 1e6 / wall_s;
    state.counters["rss_kib_per_match"] =
        static_cast<double>(kelvaro::test::resident_kib(server.pid()) - idle_kib) / matches;
}

BENCHMARK(BM_server_relayed_matches)
    ->Arg(50)
    ->Arg(200)
    ->Arg(400)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
