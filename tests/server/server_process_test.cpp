/*
 * Tests the server from outside, as a process: start it, learn its port from the output, talk to
 * it over WebSocket, send it signals, run operator commands beside it and compare exit codes.
 * Servers are asked to listen on port 0, so the "listening on" line is what leads a client to
 * them. The data directory is declared before the child that uses it, so the child object is
 * destroyed first when a test ends.
 */
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backend/ws_rpc_request.h"
#include "net/websocket_client.h"
#include "support/process_figures.h"
#include "support/raw_peer.h"
#include "support/sanitizer_build.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

// The real kelvaro-server program as a child process with its standard output on a pipe.
test::ChildProcess start_program(const std::vector<std::string>& args,
                                 const test::ChildOptions& options = {}) {
    return test::ChildProcess(test::built_server_program(), args, options);
}

// Gives the exit code, so it suits command lines that end on their own, such as operator commands
// and refused flags; a server that should keep running goes through start_program.
int run_program(const std::vector<std::string>& args) {
    return test::run_server_program(args);
}

TEST(ServerProcess, StartsOnAFreePortServesAndStopsOnSignals) {
    // Each signal gets its own server and data directory, so maintenance switched on in the
    // SIGTERM round cannot carry over into the SIGINT round, which expects it to be off at first.
    for (const int sig : {SIGTERM, SIGINT}) {
        test::TempDir data;
        auto server = start_program(
            {"--listen", "127.0.0.1:0", "--data", data.path().string(), "--password-cost", "min"});
        const std::string line = server.read_line(20s);
        std::smatch match;
        ASSERT_TRUE(
            std::regex_search(line, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)")))
            << line;
        const std::string ws_url = "ws://127.0.0.1:" + match[1].str() + "/ws";
        EXPECT_NE(match[1].str(), "0");

        auto reply = ws_rpc_request(ws_url, "get_maintenance", nullptr, 5);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ((*reply)["data"]["maintenance"], false);

        // The operator command of another process reaches the running server.
        ASSERT_EQ(run_program({"admin", "--data", data.path().string(), "maintenance", "on"}), 0);
        reply = ws_rpc_request(ws_url, "get_maintenance", nullptr, 5);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ((*reply)["data"]["maintenance"], true);

        server.signal(sig);
        // An orderly stop prints this message and exits with 0; death by the signal itself would
        // give neither.
        EXPECT_EQ(server.read_line(20s), "kelvaro-server stopped");
        EXPECT_EQ(server.wait_exit(20s), 0);
    }
}

TEST(ServerProcess, BanByTheOperatorToolReachesTheRunningProgramsPushConnection) {
    test::TempDir data;
    auto server = start_program(
        {"--listen", "127.0.0.1:0", "--data", data.path().string(), "--password-cost", "min"});
    const std::string line = server.read_line(20s);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)")))
        << line;
    const std::string ws_url = "ws://127.0.0.1:" + match[1].str() + "/ws";
    const Json credentials{{"username", "amy"}, {"password", "secret-pass"}, {"hwid", "h"}};
    ASSERT_EQ((*ws_rpc_request(ws_url, "player_create", credentials, 5))["status"], "ok");
    const auto login = ws_rpc_request(ws_url, "player_verify", credentials, 5);
    ASSERT_TRUE(login.has_value());
    const std::string token = (*login)["player"].value("token", std::string());

    auto push = WebSocketClient::connect(ws_url, 5s);
    push->send_text(Json{
        {"id", "i"}, {"type", "identify"}, {"payload", {{"username", "amy"}, {"token", token}}}}
                        .dump());
    const auto identified = push->receive(5s);
    ASSERT_EQ(identified.status, ReceiveStatus::Message);
    EXPECT_EQ(Json::parse(identified.text)["status"], "ok");

    ASSERT_EQ(run_program({"admin", "--data", data.path().string(), "ban", "amy", "--reason",
                           "botting", "--by", "night-shift"}),
              0);
    // The ban is made by a second process, so an event arriving here shows that the running server
    // notices it and tells the open connection without being asked.
    const auto pushed = push->receive(10s);
    ASSERT_EQ(pushed.status, ReceiveStatus::Message);
    const auto event = Json::parse(pushed.text, nullptr, false);
    EXPECT_EQ(event["type"], "banned");
    EXPECT_EQ(event["data"]["username"], "amy");
    EXPECT_EQ(event["data"]["reason"], "botting");
    EXPECT_EQ(event["data"]["admin"], "night-shift");
    // The ban command named no end, so expires must be null.
    EXPECT_TRUE(event["data"]["expires"].is_null());
}

// The exit code tells outcomes apart: 2 for arguments that cannot be used, 0 for help, and 1 for a
// well-formed command that fails, here a rank for a player who does not exist.
TEST(ServerProcess, UsageErrors) {
    EXPECT_EQ(run_program({"--listen", "nonsense"}), 2);
    EXPECT_EQ(run_program({"--listen", "127.0.0.1:99999"}), 2);
    EXPECT_EQ(run_program({"--bogus"}), 2);
    EXPECT_EQ(run_program({"--help"}), 0);
    EXPECT_EQ(run_program({"--webhook-file", "/nonexistent/webhook.txt"}), 2);
    // The first element spells out its type because the loop takes the list's element type from
    // it; the other braced entries then convert. The certificate and the key are each given
    // without the other.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--tls-cert", "server.crt"},
          {"--tls-key", "server.key"},
          {"--max-per-address", "0"},
          {"--max-connections", "many"},
          {"--allow-origin", ""}}) {
        EXPECT_EQ(run_program(words), 2) << words[0];
    }
    test::TempDir data;
    EXPECT_EQ(run_program({"admin", "--data", data.path().string(), "fly"}), 2);
    EXPECT_EQ(run_program({"admin", "--data", data.path().string(), "rank", "nobody", "admin"}), 1);
}

TEST(ServerProcess, OutOfDescriptorsItBacksOffStaysResponsiveAndRecovers) {
    test::TempDir data;
#if KELVARO_ADDRESS_SANITIZER
    // UBSan (built in with ASan here) probes memory through a pipe when it checks a virtual
    // call; with no descriptor free the probe fails and it reports a good object as bad.
    GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
#endif
    // Few descriptors, and a connection cap above them, so accepting runs into the limit.
    auto server = start_program(
        {"--listen", "127.0.0.1:0", "--data", data.path().string(), "--password-cost", "min",
         "--io-threads", "1", "--workers", "1", "--hash-workers", "1", "--max-connections", "1000",
         "--max-per-address", "1000"},
        {.log_on_output = true, .soft_open_files = 40, .hard_open_files = 40, .cpus = {}});
    const auto listening =
        server.read_until(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"), 20s);
    ASSERT_TRUE(listening.has_value());
    const auto port = static_cast<std::uint16_t>(std::stoi((*listening)[1].str()));
    const std::string ws_url = "ws://127.0.0.1:" + std::to_string(port) + "/ws";
    // Connected before the crowd, so it already holds one of the 40 descriptors when they run out.
    auto keeper = WebSocketClient::connect(ws_url, 5s);
    auto ping = [&keeper] {
        keeper->send_text(R"({"id":"k","type":"ping"})");
        const auto reply = keeper->receive(5s);
        return reply.status == ReceiveStatus::Message;
    };
    ASSERT_TRUE(ping());

    // More callers than descriptors: the kernel queues them, the server runs out.
    std::vector<test::RawPeer> crowd;
    // 80 callers against a limit of 40 descriptors make accepting fail long before the connection
    // cap of 1000 could turn anyone away.
    for (int i = 0; i < 80; ++i) {
        crowd.emplace_back(port);
    }
    ASSERT_TRUE(server.read_until(std::regex("out of file descriptors"), 20s).has_value());
    // It does not spin on the waiting callers: a second passes with little of it on the CPU.
    const auto cpu_before = test::cpu_time(server.pid());
    std::this_thread::sleep_for(1s);
    // A loop that retried without pause would use close to the full second of CPU; staying under
    // 500 ms shows that the server waits between attempts.
    EXPECT_LT(test::cpu_time(server.pid()) - cpu_before, 500ms);
    // The connection it has is served all along.
    EXPECT_TRUE(ping());

    // Once callers leave, the waiting ones are taken and new ones served.
    crowd.clear();
    ASSERT_TRUE(server.read_until(std::regex("accepting connections again"), 20s).has_value())
        << testing::PrintToString(server.lines());
    std::optional<Json> reply;
    // A new connection may still fail while the server catches up. A throw and an empty reply both
    // lead to another try, up to 50; a throw also waits 100 ms first.
    for (int attempt = 0; attempt < 50 && !reply; ++attempt) {
        try {
            reply = ws_rpc_request(ws_url, "ping", nullptr, 2);
        } catch (const std::exception&) {
            std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["status"], "ok");
    // Said once for the whole episode, not once per attempt.
    EXPECT_EQ(std::count_if(server.lines().begin(), server.lines().end(),
                            [](const std::string& line) {
                                return line.find("out of file descriptors") != std::string::npos;
                            }),
              1);
}

TEST(ServerProcess, RaisesItsOpenFilesLimitAndSaysSo) {
    test::TempDir data;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // The child starts with a soft limit of 256, so a raise can be seen just when the hard limit
    // is higher. The expected number is this process's own hard limit, which the child keeps
    // because hard_open_files is 0.
    ASSERT_GT(files.rlim_max, 256u);
    auto server = start_program(
        {"--listen", "127.0.0.1:0", "--data", data.path().string()},
        {.log_on_output = true, .soft_open_files = 256, .hard_open_files = 0, .cpus = {}});
    const auto line = server.read_until(std::regex("open files limit"), 20s);
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(server.lines().back().find("raised from 256 to " + std::to_string(files.rlim_max)),
              std::string::npos)
        << server.lines().back();
    EXPECT_TRUE(server.read_until(std::regex("listening on"), 20s).has_value());
}

TEST(ServerProcess, SizesItsThreadsToTheCoresItMayUse) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    std::vector<int> two;  // the first two CPUs this test may use (or the one, if that is all)
    // Taking at most two CPUs gives a known count on large machines too. The scan follows the
    // affinity mask because the allowed CPUs need not start at 0: a mask of 4 to 7 gives 4 and 5.
    for (int cpu = 0; cpu < CPU_SETSIZE && two.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &mine)) {
            two.push_back(cpu);
        }
    }
    test::TempDir data;
    auto server = start_program(
        {"--listen", "127.0.0.1:0", "--data", data.path().string()},
        {.log_on_output = true, .soft_open_files = 0, .hard_open_files = 0, .cpus = two});
    const auto threads = server.read_until(
        std::regex(
            "threads: (\\d+) I/O, (\\d+) workers, \\d+ hash workers \\((\\d+) usable cores\\)"),
        20s);
    ASSERT_TRUE(threads.has_value()) << testing::PrintToString(server.lines());
    // With two CPUs the line must read 2 I/O, 2 workers and 2 cores; with one it must read 1, 2
    // and 1.
    const auto count = std::to_string(two.size());
    EXPECT_EQ((*threads)[3].str(), count);
    EXPECT_EQ((*threads)[1].str(), count);
    EXPECT_EQ((*threads)[2].str(), "2");  // at least two workers, whatever the cores
}

TEST(ServerProcess, TheStartUpLineCountsTheHashesThatRunAtOnce) {
    struct Case {
        std::vector<std::string> more;
        const char* hash_workers;
    };
    // Without the flag the count is 2; a given number is reported as it is, even when it is lower.
    const Case cases[] = {
        {{}, "2"}, {{"--hash-workers", "3"}, "3"}, {{"--hash-workers", "1"}, "1"}};
    for (const auto& c : cases) {
        test::TempDir data;
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--data", data.path().string()};
        args.insert(args.end(), c.more.begin(), c.more.end());
        auto server = start_program(
            args, {.log_on_output = true, .soft_open_files = 0, .hard_open_files = 0, .cpus = {}});
        // The space before the group stops the greedy .* from eating leading digits, so 12 would
        // be captured as 12 and not as 2.
        const auto threads = server.read_until(std::regex("threads: .* (\\d+) hash workers"), 20s);
        ASSERT_TRUE(threads.has_value()) << testing::PrintToString(server.lines());
        EXPECT_EQ((*threads)[1].str(), c.hash_workers);
    }
}

TEST(ServerProcess, AddressInUseIsAFailure) {
    test::TempDir data;
    // This server stays in scope to the end of the test, which keeps its port taken while the
    // second program tries it.
    auto first = start_program({"--listen", "127.0.0.1:0", "--data", data.path().string()});
    const std::string line = first.read_line(20s);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, std::regex("127\\.0\\.0\\.1:(\\d+)")));
    // A data directory of its own leaves the address as the one thing the two programs clash over.
    // The arguments are valid, so the exit code is 1, not 2.
    test::TempDir other;
    EXPECT_EQ(
        run_program({"--listen", "127.0.0.1:" + match[1].str(), "--data", other.path().string()}),
        1);
}

}  // namespace
}  // namespace kelvaro
