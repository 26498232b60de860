// What one abuser gets out of the real kelvaro-server (a child process on a loopback port, real
// clock): private-server passwords checked in 20 s by 60 connections racing as one account or
// as ten accounts of one address, and the pushes a second one player's actions cause another
// player (friend request churn, join and leave, ready toggling). Also the answer time of the
// client's HTTP server (the one its admin API runs on) while 64 local connections trickle
// header lines. Each case runs once; the figures are counters.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/http_server.h"
#include "platform/json_store.h"
#include "server_bench_dir.h"
#include "support/ws_requests.h"
#include "support_bench_server.h"

namespace {

using namespace std::chrono;
using kelvaro::Json;
using kelvaro::bench::BenchDir;
using kelvaro::test::RawPeer;
using kelvaro::test::ServerChild;

struct AbuseServer {
    BenchDir data{"kelvaro-bench-abuse"};
    std::unique_ptr<ServerChild> child;
    std::uint16_t port = 0;

    AbuseServer() {
        child = std::make_unique<ServerChild>(
            data.path(),
            kelvaro::bench::server_options({"--password-cost", "min", "--signups-per-address",
                                            "100000", "--login-queue-per-address", "64"}));
        port = child->port();
    }
    // A new account, logged in: its auth pair.
    Json account(const std::string& name) const {
        const Json credentials{{"username", name}, {"password", "bench-pass"}, {"hwid", "b"}};
        kelvaro::test::call_from("127.0.0.1", port, "player_create", credentials);
        const Json login =
            kelvaro::test::call_from("127.0.0.1", port, "player_verify", credentials);
        return {{"username", name}, {"token", login["player"].value("token", std::string())}};
    }
};

Json with(Json payload, const Json& more) {
    for (const auto& [key, value] : more.items()) {
        payload[key] = value;
    }
    return payload;
}

// Request and reply over one kept connection; pushes in between are skipped.
class Caller {
  public:
    explicit Caller(std::uint16_t port) { ok_ = peer_.connect(port); }
    bool ok() const { return ok_; }
    Json call(const std::string& type, const Json& payload) {
        const std::string id = std::to_string(++next_id_);
        if (!kelvaro::test::send_request(peer_, id, type, payload)) {
            return Json::object();
        }
        for (;;) {
            const auto reply = kelvaro::test::read_json(peer_, seconds(10));
            if (!reply || !reply->is_object()) {
                return Json::object();
            }
            // A push carries its lobby's id (a number) at the top: only a text id is ours.
            const auto echoed = reply->find("id");
            if (echoed != reply->end() && echoed->is_string() && *echoed == id) {
                return *reply;
            }
        }
    }
    RawPeer& peer() { return peer_; }

  private:
    RawPeer peer_;
    bool ok_ = false;
    int next_id_ = 0;
};

// 60 connections, each guessing as fast as its replies come for 20 s, as account i % N.
void BM_lobby_passwords_checked_in_20s(benchmark::State& state) {
    const int accounts = static_cast<int>(state.range(0));
    AbuseServer server;
    if (server.port == 0) {
        state.SkipWithError("kelvaro-server did not start");
        return;
    }
    kelvaro::bench::avoid_server_cpus();
    const Json owner = server.account("owner_b");
    const Json created = kelvaro::test::call_from("127.0.0.1", server.port, "create_server",
                                                  with(owner, {{"name", "locked"},
                                                               {"max_players", 4},
                                                               {"private", true},
                                                               {"password", "the-right-one"},
                                                               {"map", "grass"},
                                                               {"created_by", "owner_b"}}));
    const auto lobby = created["data"].value("id", std::int64_t{0});
    std::vector<Json> guessers;
    for (int i = 0; i < accounts; ++i) {
        guessers.push_back(server.account("guesser" + std::to_string(i)));
    }
    std::atomic<int> checked{0};
    std::atomic<int> refused{0};
    for (auto _ : state) {
        const auto until = steady_clock::now() + seconds(20);
        std::vector<std::jthread> racers;
        for (int i = 0; i < 60; ++i) {
            racers.emplace_back([&, i] {
                Caller caller(server.port);
                for (int n = 0; caller.ok() && steady_clock::now() < until; ++n) {
                    const Json reply = caller.call(
                        "join_server",
                        with(guessers[i % accounts],
                             {{"id", lobby}, {"password", "guess-" + std::to_string(n)}}));
                    (reply.value("msg", std::string()) == "Wrong password" ? checked : refused)++;
                }
            });
        }
        racers.clear();
        state.SetIterationTime(20);
    }
    state.counters["checked"] = checked.load();
    state.counters["refused"] = refused.load();
}
BENCHMARK(BM_lobby_passwords_checked_in_20s)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// One attacker acting as fast as its replies come for 5 s; the victim's identified push
// connection counts what reaches it. 0: friend request sent and cancelled; 1: joining and
// leaving the victim's public lobby; 2: toggling ready in it.
void BM_pushes_one_player_causes_another(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));
    AbuseServer server;
    if (server.port == 0) {
        state.SkipWithError("kelvaro-server did not start");
        return;
    }
    kelvaro::bench::avoid_server_cpus();
    const Json victim = server.account("victim_b");
    const Json attacker = server.account("attacker_b");
    Caller victim_push(server.port);
    victim_push.call("identify", victim);
    std::int64_t lobby = 0;
    if (variant > 0) {
        lobby = victim_push
                    .call("create_server", with(victim, {{"name", "open"},
                                                         {"max_players", 4},
                                                         {"private", false},
                                                         {"password", ""},
                                                         {"map", "grass"},
                                                         {"created_by", "victim_b"}}))["data"]
                    .value("id", std::int64_t{0});
    }
    Caller actor(server.port);
    if (variant == 2) {
        actor.call("join_server", with(attacker, {{"id", lobby}}));
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> counting{false};
    std::atomic<int> pushes{0};
    std::jthread reader([&] {
        while (!stop) {
            if (victim_push.peer().read_text(milliseconds(100)) && counting) {
                ++pushes;
            }
        }
    });
    auto act_for = [&](double seconds_long) {
        int done = 0;
        const auto until = steady_clock::now() + duration<double>(seconds_long);
        for (int n = 0; steady_clock::now() < until; ++n) {
            Json reply;
            if (variant == 0) {
                reply = actor.call(n % 2 == 0 ? "send_friend_request" : "cancel_friend_request",
                                   with(attacker, {{"target", "victim_b"}}));
            } else if (variant == 1) {
                reply = actor.call(n % 2 == 0 ? "join_server" : "leave_lobby",
                                   with(attacker, {{"id", lobby}}));
            } else {
                reply =
                    actor.call("set_ready", with(attacker, {{"id", lobby}, {"ready", n % 2 == 0}}));
            }
            done += reply.value("status", std::string()) == "ok" ? 1 : 0;
        }
        return done;
    };
    constexpr double SECONDS = 5;
    // The attacker spends its burst first: what is counted is what it can keep up.
    act_for(SECONDS);
    int done = 0;
    for (auto _ : state) {
        counting = true;
        done = act_for(SECONDS);
        std::this_thread::sleep_for(milliseconds(150));  // the last coalesced update
        counting = false;
        state.SetIterationTime(SECONDS);
    }
    stop = true;
    reader.join();
    state.counters["pushes_per_s"] = pushes.load() / SECONDS;
    state.counters["actions_done_per_s"] = done / SECONDS;
}
BENCHMARK(BM_pushes_one_player_causes_another)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The client's HTTP server as its admin API runs it (the same options), a trivial route: 64
// local connections send a request line and then one header line a second; after two seconds
// of that, one ordinary request is timed (30 s at most).
void BM_http_answer_under_64_trickling_connections(benchmark::State& state) {
    kelvaro::HttpServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    kelvaro::HttpServer server(options, [](const kelvaro::HttpServerRequest&) {
        kelvaro::HttpServerReply reply;
        reply.body = R"({"status": "ok", "players": [], "count": 0})";
        return reply;
    });
    if (!server.bind()) {
        state.SkipWithError("no port");
        return;
    }
    std::jthread serving([&server] { server.serve(); });
    const std::uint16_t port = server.port();
    std::atomic<bool> stop{false};
    std::vector<std::jthread> tricklers;
    for (int i = 0; i < 64; ++i) {
        tricklers.emplace_back([&stop, port, i] {
            RawPeer peer;
            if (!peer.open(port)) {
                return;
            }
            peer.send("GET /online HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
            for (int line = 0; !stop && line < 60; ++line) {
                peer.send("X-Trickle-" + std::to_string(i) + ": " + std::to_string(line) + "\r\n");
                for (int wait = 0; !stop && wait < 10; ++wait) {
                    std::this_thread::sleep_for(milliseconds(100));
                }
            }
        });
    }
    std::this_thread::sleep_for(seconds(2));
    double answered_ms = -1;
    for (auto _ : state) {
        const auto start = steady_clock::now();
        RawPeer probe;
        if (probe.open(port)) {
            probe.send("GET /online HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nConnection: close\r\n\r\n");
            if (!probe.read_http_response(seconds(30)).empty()) {
                answered_ms = duration<double, std::milli>(steady_clock::now() - start).count();
            }
        }
        state.SetIterationTime(duration<double>(steady_clock::now() - start).count());
    }
    state.counters["answer_ms"] = answered_ms;  // -1: no answer within 30 s
    stop = true;
    tricklers.clear();
    server.stop();
}
BENCHMARK(BM_http_answer_under_64_trickling_connections)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
