#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/backend_server.h"
#include "support/temp_dir.h"

namespace kelvaro::test {

// The real kelvaro-server, in-process, on a free loopback port with a fresh data folder,
// a manual clock and the cheapest password hashing.
class TestBackendServer {
  public:
    TestBackendServer();
    // With options changed by `adjust` before the server starts (address and data folder stay
    // the test's own).
    explicit TestBackendServer(const std::function<void(server::ServerOptions&)>& adjust);
    // With the clock starting at `epoch_start` (seconds since the epoch) instead.
    explicit TestBackendServer(
        double epoch_start,
        const std::function<void(server::ServerOptions&)>& adjust = [](server::ServerOptions&) {});
    ~TestBackendServer();

    std::string host() const;  // "127.0.0.1:PORT"
    std::string ws_url() const;
    std::string http_url() const;
    std::filesystem::path data_dir() const { return data_.path() / "data"; }
    ManualClock& clock() { return clock_; }
    server::BackendServer& server() { return *server_; }

    // Runs `kelvaro-server admin --data <data dir> args...` in-process; returns the exit code.
    int admin(const std::vector<std::string>& args, std::string* output = nullptr);

  private:
    TempDir data_;
    ManualClock clock_{0, 1'800'000'000.0};
    std::unique_ptr<server::BackendServer> server_;
};

}  // namespace kelvaro::test
