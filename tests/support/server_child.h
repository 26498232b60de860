#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace kelvaro::test {

// The kelvaro-server program of this build.
std::filesystem::path built_server_program();

struct ServerChildOptions {
    // The words after "--listen 127.0.0.1:0 --data FOLDER".
    std::vector<std::string> args{"--password-cost", "min"};
    ChildOptions process;
    std::filesystem::path program = built_server_program();
    // How long a start may take to print its "listening on" line.
    std::chrono::milliseconds start_limit{20'000};
};

// kelvaro-server as a child process over a data folder, on a free port of 127.0.0.1 that it
// reports once it listens. Stopped with SIGTERM (SIGKILL if it does not end) when the object
// goes. Every wait is bounded.
class ServerChild {
  public:
    explicit ServerChild(std::filesystem::path data, ServerChildOptions options = {});
    ~ServerChild();
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    // It reported its address: false when it did not start, or after a stop or a kill.
    bool up() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string ws_url() const { return "ws://" + host() + "/ws"; }
    std::string http_url() const { return "http://" + host(); }
    pid_t pid() const { return process_ ? process_->pid() : -1; }
    // Its output (the lines up to the address are already read), signals, its end.
    ChildProcess& process() { return *process_; }

    // SIGTERM, and SIGKILL when it has not ended within `limit`; its exit code (-1 when it
    // had to be killed or was not running).
    int stop(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // SIGKILL, as a crash or a power cut would end it.
    void kill_now();
    // Starts it again over the same folder with the same options (killing a running one
    // first); on a new port. True once it listens.
    bool restart();

  private:
    void start();

    std::filesystem::path data_;
    ServerChildOptions options_;
    std::optional<ChildProcess> process_;
    std::uint16_t port_ = 0;
};

// Runs kelvaro-server with `args` to the end ("admin ..." commands, usage errors); its exit
// code, or -1 when it had not ended within `limit` (it is killed then).
int run_server_program(const std::vector<std::string>& args,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace kelvaro::test
