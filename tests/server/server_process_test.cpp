#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/ws_rpc_request.h"
#include "net/websocket_client.h"
#include "support/temp_dir.h"

extern char** environ;

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

// The real kelvaro-server program as a child process with its standard output on a pipe.
class ServerProcess {
  public:
    explicit ServerProcess(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> words{KELVARO_SERVER_PROGRAM};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, KELVARO_SERVER_PROGRAM, &actions, nullptr, argv.data(), environ) !=
            0) {
            throw std::runtime_error("cannot start kelvaro-server");
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }

    // Reads standard output until a line is complete or `limit` passes.
    std::string read_line(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (buffer_.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char chunk[512];
            const auto n = read(out_, chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        const auto end = buffer_.find('\n');
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end == std::string::npos ? buffer_.size() : end + 1);
        return line;
    }

    void signal(int sig) { kill(pid_, sig); }

    // The exit code, or -1 when it did not end within `limit`.
    int wait_exit(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            poll(nullptr, 0, 20);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

int run_program(const std::vector<std::string>& args) {
    ServerProcess process(args);
    return process.wait_exit(20s);
}

TEST(ServerProcess, StartsOnAFreePortServesAndStopsOnSignals) {
    for (const int sig : {SIGTERM, SIGINT}) {
        test::TempDir data;
        ServerProcess server(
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
        EXPECT_EQ(server.read_line(20s), "kelvaro-server stopped");
        EXPECT_EQ(server.wait_exit(20s), 0);
    }
}

TEST(ServerProcess, BanByTheOperatorToolReachesTheRunningProgramsPushConnection) {
    test::TempDir data;
    ServerProcess server(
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
    const auto pushed = push->receive(10s);
    ASSERT_EQ(pushed.status, ReceiveStatus::Message);
    const auto event = Json::parse(pushed.text, nullptr, false);
    EXPECT_EQ(event["type"], "banned");
    EXPECT_EQ(event["data"]["username"], "amy");
    EXPECT_EQ(event["data"]["reason"], "botting");
    EXPECT_EQ(event["data"]["admin"], "night-shift");
    EXPECT_TRUE(event["data"]["expires"].is_null());
}

TEST(ServerProcess, UsageErrors) {
    EXPECT_EQ(run_program({"--listen", "nonsense"}), 2);
    EXPECT_EQ(run_program({"--listen", "127.0.0.1:99999"}), 2);
    EXPECT_EQ(run_program({"--bogus"}), 2);
    EXPECT_EQ(run_program({"--help"}), 0);
    EXPECT_EQ(run_program({"--webhook-file", "/nonexistent/webhook.txt"}), 2);
    test::TempDir data;
    EXPECT_EQ(run_program({"admin", "--data", data.path().string(), "fly"}), 2);
    EXPECT_EQ(run_program({"admin", "--data", data.path().string(), "rank", "nobody", "admin"}), 1);
}

TEST(ServerProcess, AddressInUseIsAFailure) {
    test::TempDir data;
    ServerProcess first({"--listen", "127.0.0.1:0", "--data", data.path().string()});
    const std::string line = first.read_line(20s);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, std::regex("127\\.0\\.0\\.1:(\\d+)")));
    test::TempDir other;
    EXPECT_EQ(
        run_program({"--listen", "127.0.0.1:" + match[1].str(), "--data", other.path().string()}),
        1);
}

}  // namespace
}  // namespace kelvaro
