// kelvaro-server at the production argon2id cost, pinned to two cores (CPUs 2 and 3; set
// KELVARO_BENCH_SERVER_CORES for other ones): how many logins a second it completes, how
// pings and a real player's login fare while 64 connections flood it with failing logins,
// and how much memory a flood of oversized login frames costs it. Each caller connects from
// its own loopback address where the case needs several callers.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/json_store.h"
#include "server_bench_dir.h"
#include "support/process_figures.h"
#include "support/ws_requests.h"
#include "support_bench_server.h"

namespace {

using namespace std::chrono;
using kelvaro::Json;
using kelvaro::bench::BenchDir;
using kelvaro::test::RawPeer;
using kelvaro::test::ServerChild;

constexpr const char* PLAYER = "real_player";
constexpr const char* PLAYER_PASSWORD = "real-password-1";
// Compared as a whole string with the server's message. If the wording differs by one character,
// these replies are counted as other or failed instead of busy.
constexpr const char* BUSY = "Server busy, try again in a few seconds";

std::vector<int> pinned() {
    const char* cores = std::getenv("KELVARO_BENCH_SERVER_CORES");
    return kelvaro::bench::parse_cpu_list(cores ? cores : "2,3");
}

// Takes the values by copy, so sorting leaves the caller's samples in their order. With no samples
// it returns 0, so a zero figure has to be read beside the sample count.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Adding 0.5 before the cast rounds to the nearest index. For 10 values, p = 0.9 gives 8.1 +
    // 0.5 = 8.6, so index 8, the ninth smallest; p = 1.0 gives index 9, the maximum.
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

double ms_since(steady_clock::time_point start) {
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

std::string request(const std::string& type, const Json& payload, const std::string& id = "1") {
    return kelvaro::test::request_text(id, type, payload);
}

// One request on a connection of its own, as the game client makes them.
std::optional<Json> exchange(std::uint16_t port, const std::string& source, const std::string& type,
                             const Json& payload, milliseconds timeout) {
    // The helper takes the source address before the port, the reverse of this function's order.
    return kelvaro::test::exchange_from(source, port, type, payload, timeout);
}

Json credentials(const std::string& username, const std::string& password) {
    return {{"username", username}, {"password", password}, {"hwid", "bench"}};
}

// The data directory is declared before the child, so on destruction the child goes first, while
// the directory object still exists.
struct PinnedServer {
    BenchDir data{"kelvaro-bench-flood"};
    std::unique_ptr<ServerChild> child;
    std::uint16_t port = 0;

    explicit PinnedServer(std::vector<std::string> args) {
        // The cost option goes to the front, ahead of whatever options the case passes in.
        args.insert(args.begin(), {"--password-cost", "interactive"});
        auto options = kelvaro::bench::server_options(args);
        options.process.cpus = pinned();
        child = std::make_unique<ServerChild>(data.path(), options);
        port = child->port();
    }
    // Port 0 stands for a server that cannot be used. BM_login_rate_pinned also sets it to 0 when
    // an account cannot be created, so one check covers both failures.
    bool up() const { return port != 0; }
    bool create_player() {
        const auto reply = exchange(port, "127.0.0.1", "player_create",
                                    credentials(PLAYER, PLAYER_PASSWORD), seconds(30));
        return reply && reply->value("status", "") == "ok";
    }
};

// Keeps `in_flight` requests outstanding on each of its connections: every reply is answered
// with the next request at once.
class RequestFlood {
  public:
    // Atomic because the flood's thread writes them while the benchmark thread reads them. Each
    // reply adds one to replies and one to exactly one of the other four.
    struct Counts {
        std::atomic<std::int64_t> replies{0}, busy{0}, locked{0}, checked{0}, other{0};
    };
    using NextRequest = std::function<std::string(std::uint64_t n)>;

    // The thread starts inside the constructor and copies every argument into its closure, so the
    // caller's functions need not outlive this call.
    RequestFlood(std::uint16_t port, int connections, int in_flight,
                 std::function<std::string(int)> source_of, NextRequest next_request)
        : thread_([=, this](std::stop_token stop) {
              run(stop, port, connections, in_flight, source_of, next_request);
          }) {}

    const Counts& counts() const { return counts_; }
    bool ready() const { return ready_.load(); }

  private:
    // Sorts a reply by its message text alone. Text that is not a JSON object, or has no message,
    // ends up in other.
    void classify(const std::string& text) {
        const Json reply = Json::parse(text, nullptr, false);
        const std::string msg = reply.is_object() ? reply.value("msg", "") : "";
        ++counts_.replies;
        if (msg == BUSY) {
            ++counts_.busy;
        } else if (msg.rfind("Too many failed logins", 0) == 0) {
            ++counts_.locked;
        } else if (msg == "Invalid username or password") {
            ++counts_.checked;
        } else {
            ++counts_.other;
        }
    }

    void run(std::stop_token stop, std::uint16_t port, int connections, int in_flight,
             const std::function<std::string(int)>& source_of, const NextRequest& next_request) {
        // A client that fails to connect keeps its slot and gets no requests, so clients[i] and
        // fds[i] below still belong together.
        std::vector<RawPeer> clients(static_cast<std::size_t>(connections));
        std::uint64_t next = 0;
        for (int i = 0; i < connections; ++i) {
            auto& client = clients[static_cast<std::size_t>(i)];
            if (!client.connect(port, source_of(i))) {
                continue;
            }
            // Fills the window once. With 64 connections and 16 in flight this puts 1,024 requests
            // on the way before the first reply is read.
            for (int k = 0; k < in_flight; ++k) {
                client.send_text(next_request(next++));
            }
        }
        // Set once the first requests are sent, not once they are answered, which is why the
        // benchmark waits a little longer after seeing it.
        ready_ = true;
        std::vector<pollfd> fds;
        for (auto& client : clients) {
            fds.push_back(pollfd{client.fd(), POLLIN, 0});
        }
        while (!stop.stop_requested()) {
            // The 50 ms timeout bounds how long a stop request goes unnoticed when no replies
            // arrive. An error from poll is handled like a timeout.
            if (::poll(fds.data(), fds.size(), 50) <= 0) {
                continue;
            }
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) {
                    continue;
                }
                clients[i].pull();
                // One pull can bring in several replies, and poll reports only what is still in
                // the socket, so all of them are taken here. Each one sends exactly one new
                // request, which keeps the number in flight constant.
                while (auto text = clients[i].take_text()) {
                    classify(*text);
                    clients[i].send_text(next_request(next++));
                }
            }
        }
    }

    Counts counts_;
    std::atomic<bool> ready_{false};
    // Declared last on purpose: the counts and the ready flag are built before the thread uses
    // them, and on destruction the jthread asks for a stop and joins before they go away.
    std::jthread thread_;
};

// Unknown names, so every one costs a hash unless it is refused first.
std::string failing_login(std::uint64_t n) {
    // The names wrap after 100,000, so request 100,000 tries guess0 again, while the request id
    // keeps rising and stays unique.
    return request("player_verify",
                   credentials("guess" + std::to_string(n % 100000), "wrong-password"),
                   std::to_string(n));
}

std::string ping_request(std::uint64_t n) {
    return request("ping", Json::object(), std::to_string(n));
}

// Pings every 20 ms and real logins one after another, for `length`, from 127.0.0.1.
struct Probe {
    // Only the pinger thread touches the ping figures and only the calling thread the login ones,
    // so no lock is needed. Read them after run has returned, when the pinger has been joined.
    std::vector<double> ping_ms;
    std::vector<double> login_ms;
    int login_failures = 0;
    int ping_failures = 0;

    void run(std::uint16_t port, seconds length) {
        // The deadline is checked between requests only. A login begun just before it may still
        // take up to its own 180 s timeout, so run can last longer than the length given.
        const auto end = steady_clock::now() + length;
        std::jthread pinger([&] {
            while (steady_clock::now() < end) {
                const auto start = steady_clock::now();
                const auto reply = exchange(port, "127.0.0.1", "ping", Json::object(), seconds(10));
                if (reply && reply->value("status", "") == "ok") {
                    ping_ms.push_back(ms_since(start));
                } else {
                    ++ping_failures;
                }
                // The pause follows the reply, so a ping that takes 5 ms is followed by the next
                // about 25 ms after its own start.
                std::this_thread::sleep_for(milliseconds(20));
            }
        });
        do {
            const auto start = steady_clock::now();
            // The long timeout lets a login that waits behind the flood count as a slow one in the
            // latencies instead of as a failure.
            const auto reply = exchange(port, "127.0.0.1", "player_verify",
                                        credentials(PLAYER, PLAYER_PASSWORD), seconds(180));
            if (reply && reply->value("status", "") == "ok") {
                login_ms.push_back(ms_since(start));
            } else {
                ++login_failures;
            }
        } while (steady_clock::now() < end);
    }
};

// Each caller logs into an account of its own from an address of its own, one login after
// another, each on a new connection.
void BM_login_rate_pinned(benchmark::State& state) {
    PinnedServer server({});
    const int callers = static_cast<int>(state.range(0));
    auto source_of = [](int i) { return "127.0.1." + std::to_string(i + 1); };
    auto name_of = [](int i) { return "caller" + std::to_string(i); };
    for (int i = 0; i < callers && server.up(); ++i) {
        const auto made = exchange(server.port, source_of(i), "player_create",
                                   credentials(name_of(i), PLAYER_PASSWORD), seconds(30));
        if (!made || made->value("status", "") != "ok") {
            // Marks the server as unusable, which also ends this loop through its up() condition.
            server.port = 0;
        }
    }
    if (!server.up()) {
        state.SkipWithError("kelvaro-server did not start");
        return;
    }
    std::atomic<std::int64_t> ok{0}, busy{0}, failed{0};
    for (auto _ : state) {
        const auto end = steady_clock::now() + seconds(10);
        std::vector<std::jthread> threads;
        for (int i = 0; i < callers; ++i) {
            // The index is captured by value because the loop goes on changing it. Everything else
            // is shared by reference and outlives the threads, which are joined before the
            // iteration ends.
            threads.emplace_back([&, i] {
                const std::string source = source_of(i);
                while (steady_clock::now() < end) {
                    const auto reply =
                        exchange(server.port, source, "player_verify",
                                 credentials(name_of(i), PLAYER_PASSWORD), seconds(30));
                    const std::string status = reply ? reply->value("status", "") : "";
                    if (status == "ok") {
                        ++ok;
                    } else if (reply && reply->value("msg", "") == BUSY) {
                        ++busy;
                    } else {
                        ++failed;
                    }
                }
            });
        }
        // Destroying the jthreads joins them, so the totals are final once this returns. Logins
        // begun before the deadline and finished after it are included.
        threads.clear();
        state.SetIterationTime(10);
    }
    state.counters["logins_per_s"] = static_cast<double>(ok.load()) / 10.0;
    state.counters["busy"] = static_cast<double>(busy.load());
    state.counters["failed"] = static_cast<double>(failed.load());
}
// One iteration for each caller count, since the totals add up across iterations while the rate
// divides by a single 10 s round.
BENCHMARK(BM_login_rate_pinned)
    ->ArgName("callers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// 64 connections, 16 requests in flight on each. 0: no flood; 1: failing logins from one
// address; 2: the same with the failed-login limits lifted, so only the hash queue stands in
// the way; 3: failing logins from 64 addresses; 4: the same with the limits lifted; 5: pings
// from one address, the same load without any login, for comparison.
void BM_ping_and_login_during_flood(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));
    std::vector<std::string> options;
    if (variant == 2 || variant == 4) {
        options = {"--failed-logins-per-account",         "1000000",
                   "--failed-logins-per-account-address", "1000000",
                   "--failed-logins-per-address",         "1000000"};
    }
    PinnedServer server(options);
    if (!server.up() || !server.create_player()) {
        state.SkipWithError("kelvaro-server did not start (or does not know the options)");
        return;
    }
    Probe probe;
    std::unique_ptr<RequestFlood> flood;
    auto flood_start = steady_clock::now();
    for (auto _ : state) {
        if (variant > 0) {
            auto source_of = [variant](int i) {
                return variant == 3 || variant == 4 ? "127.0.2." + std::to_string(i + 1)
                                                    : std::string("127.0.0.2");
            };
            flood_start = steady_clock::now();
            flood = std::make_unique<RequestFlood>(server.port, 64, 16, source_of,
                                                   variant == 5 ? ping_request : failing_login);
            while (!flood->ready()) {
                std::this_thread::sleep_for(milliseconds(10));
            }
            std::this_thread::sleep_for(seconds(2));  // the flood is under way
        }
        const auto start = steady_clock::now();
        probe.run(server.port, seconds(10));
        state.SetIterationTime(duration<double>(steady_clock::now() - start).count());
    }
    state.counters["ping_p50_ms"] = percentile(probe.ping_ms, 0.5);
    state.counters["ping_p99_ms"] = percentile(probe.ping_ms, 0.99);
    state.counters["pings"] = static_cast<double>(probe.ping_ms.size());
    state.counters["login_ms_median"] = percentile(probe.login_ms, 0.5);
    state.counters["login_ms_p90"] = percentile(probe.login_ms, 0.9);
    state.counters["login_ms_max"] = percentile(probe.login_ms, 1.0);
    state.counters["logins"] = static_cast<double>(probe.login_ms.size());
    state.counters["login_refused"] = probe.login_failures;
    state.counters["ping_failed"] = probe.ping_failures;
    if (flood) {
        const auto& counts = flood->counts();
        state.counters["flood_replies_per_s"] =
            static_cast<double>(counts.replies.load()) /
            duration<double>(steady_clock::now() - flood_start).count();
        state.counters["flood_hashed"] = static_cast<double>(counts.checked.load());
        state.counters["flood_busy"] = static_cast<double>(counts.busy.load());
        state.counters["flood_locked"] = static_cast<double>(counts.locked.load());
    }
    flood.reset();
}
BENCHMARK(BM_ping_and_login_during_flood)
    ->ArgName("flood")
    ->DenseRange(0, 5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Eight connections keep 16 login frames of 1 MiB each in flight: a large array beside the
// credentials. The server's peak resident memory (VmHWM) over 10 s. Arg 1 puts the payload
// before "type", so the whole frame has to be read to find the type.
void BM_oversized_login_frames_peak_memory(benchmark::State& state) {
    PinnedServer server({});
    if (!server.up()) {
        state.SkipWithError("kelvaro-server did not start");
        return;
    }
    // The text grows by two bytes at a time to 1,048,376 and the bracket adds one, an array of
    // 524,188 zeros. The 200 bytes held back leave room for the other fields, so the frame stays
    // just under 1 MiB.
    std::string pad = "[0";
    while (pad.size() < (1u << 20) - 200) {
        pad += ",0";
    }
    pad += "]";
    const std::string head = R"("payload":{"username":"x","password":"y","pad":)" + pad + "}";
    // Both forms hold the same fields and have the same length; only their order differs, so a
    // difference in memory comes from where the type stands.
    const std::string frame = state.range(0) == 0
                                  ? R"({"id":"1","type":"player_verify",)" + head + "}"
                                  : "{" + head + R"(,"id":"1","type":"player_verify"})";
    std::int64_t replies = 0;
    for (auto _ : state) {
        // Eight clients with 16 frames each keep 128 frames, close to 128 MiB of text, on the way
        // at once.
        std::vector<RawPeer> clients(8);
        for (auto& client : clients) {
            client.connect(server.port, "127.0.0.2");
            for (int k = 0; k < 16; ++k) {
                client.send_text(frame);
            }
        }
        const auto end = steady_clock::now() + seconds(10);
        while (steady_clock::now() < end) {
            for (auto& client : clients) {
                client.pull();
                // Each reply is replaced by one new frame, so every connection stays at 16
                // unanswered frames for the whole 10 s.
                while (client.take_text()) {
                    ++replies;
                    client.send_text(frame);
                }
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        state.SetIterationTime(10);
    }
    // The peak is a high-water mark over the life of the process, so it can be read after the load
    // has ended. The current figure next to it is taken once the clients are gone and shows what
    // the server still holds.
    state.counters["peak_rss_mib"] =
        static_cast<double>(kelvaro::test::peak_resident_kib(server.child->pid())) / 1024.0;
    state.counters["rss_now_mib"] =
        static_cast<double>(kelvaro::test::resident_kib(server.child->pid())) / 1024.0;
    state.counters["replies"] = static_cast<double>(replies);
}
// Each argument starts a server of its own. A peak never falls again within one process, so a
// shared server would carry the first case's peak into the second.
BENCHMARK(BM_oversized_login_frames_peak_memory)
    ->ArgName("payload_first")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
