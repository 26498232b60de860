/*
 * Starts the real game program as a child process and drives it through its admin API, following
 * its output to see each start. A free port and the key are passed in the environment, and the
 * settings file is written before the launch. The API must answer before each command is posted,
 * because a request sent during start-up would have no listener.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "admin_fixture.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

// A loopback port nobody listens on just now.
std::uint16_t free_loopback_port() {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which makes the system choose one; getsockname then
    // reads it back in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

bool answers(const test::AdminApiCaller& api) {
    // Up to 300 tries with 50 ms between them, so 15 s plus the time of the requests themselves.
    for (int i = 0; i < 300; ++i) {
        if (api.get("/online").status == 200) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string command_line_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    // Linux separates the arguments with zero bytes; they stay in the string, so a comparison also
    // covers where each argument ends.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The whole game program: "/restart" starts it anew in the same process with the same
// arguments, and the new start serves the API again; "/shutdown" then ends it normally.
TEST(AdminApiRestart, RestartReplacesTheProcessWithTheSameArgumentsAndShutdownEndsIt) {
    test::TempDir folder;
    test::write_file(folder.path() / "settings" / "account.json",
                     R"({"display": {"start_fullscreen": false}})");
    const std::uint16_t port = free_loopback_port();
    setenv("KELVARO_ADMIN_API_PORT", std::to_string(port).c_str(), 1);
    setenv("KELVARO_API_KEY", test::TEST_API_KEY, 1);
    // The shell receives the folder as $0 and the program as $1. Because of exec the game takes
    // over the shell's process, so pid() is the game's own.
    test::ChildProcess game("/bin/sh", {"-c", "cd \"$0\" && exec \"$1\" --restart-check",
                                        folder.path().string(), KELVARO_GAME_PROGRAM});
    // The child already has its copy of the environment; clearing the variables keeps them from
    // other tests in this process.
    unsetenv("KELVARO_ADMIN_API_PORT");
    unsetenv("KELVARO_API_KEY");
    ASSERT_TRUE(game.read_until(std::regex("Kelvaro 2D .* Version"), 30s));
    const test::AdminApiCaller api(port);
    ASSERT_TRUE(answers(api));
    const std::string arguments = command_line_of(game.pid());
    EXPECT_NE(arguments.find("--restart-check"), std::string::npos);

    const test::ApiReply restart = api.post("/restart", std::string(), test::TEST_API_KEY);
    EXPECT_EQ(restart.status, 0) << "no reply: the process is replaced first";
    ASSERT_TRUE(game.read_until(std::regex("\\[WEB\\] Restart requested"), 30s));
    ASSERT_TRUE(game.read_until(std::regex("Kelvaro 2D .* Version"), 30s));
    ASSERT_TRUE(answers(api));
    // The same pid is read again: replacing the program keeps the process number, and the
    // arguments must match byte for byte.
    EXPECT_EQ(command_line_of(game.pid()), arguments);

    const test::ApiReply shutdown = api.post("/shutdown", std::string(), test::TEST_API_KEY);
    EXPECT_EQ(shutdown.body, (Json{{"status", "shutting down"}}));
    EXPECT_EQ(game.wait_exit(30s), 0);
}

}  // namespace
}  // namespace kelvaro
