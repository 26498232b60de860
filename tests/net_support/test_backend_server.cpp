/*
 * Starts an in-process BackendServer for one test and stops it on destruction. The shorter
 * constructors delegate to the one taking a start time and `adjust`, which fills in the options,
 * builds the server and starts it, so the address helpers work once it returns. admin() runs
 * operator commands on the same data folder and manual clock as the server.
 */
#include "net_support/test_backend_server.h"

#include <sstream>

#include "server/admin_commands.h"

namespace kelvaro::test {

TestBackendServer::TestBackendServer() : TestBackendServer([](server::ServerOptions&) {}) {}

TestBackendServer::TestBackendServer(const std::function<void(server::ServerOptions&)>& adjust)
    : TestBackendServer(1'800'000'000.0, adjust) {}

TestBackendServer::TestBackendServer(double epoch_start,
                                     const std::function<void(server::ServerOptions&)>& adjust)
    : clock_(0, epoch_start) {
    server::ServerOptions options;
    options.operator_poll_interval = std::chrono::milliseconds(20);
    adjust(options);
    // Set after `adjust`, so a test cannot move the server off loopback or out of its temporary
    // folder. The poll interval above is only a default that `adjust` may replace.
    options.host = "127.0.0.1";
    options.port = 0;
    options.data_dir = data_.path() / "data";
    options.password_limits = server::PasswordLimits::minimum();
    server_ = std::make_unique<server::BackendServer>(options, clock_);
    server_->start();
}

TestBackendServer::~TestBackendServer() {
    server_->stop();
}

std::string TestBackendServer::host() const {
    return server_->address();
}
std::string TestBackendServer::ws_url() const {
    return "ws://" + host() + "/ws";
}
std::string TestBackendServer::http_url() const {
    return "http://" + host();
}

int TestBackendServer::admin(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> full{"--data", (data_.path() / "data").string()};
    full.insert(full.end(), args.begin(), args.end());
    std::ostringstream out;
    std::ostringstream err;
    const int code = server::run_admin_command(full, clock_, out, err);
    if (output) {
        *output = out.str() + err.str();
    }
    return code;
}

}  // namespace kelvaro::test
