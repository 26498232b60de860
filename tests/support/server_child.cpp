/*
 * Runs the real server program as a child process and learns its address from its output. The port
 * doubles as the "is up" state: a start sets it from the printed line, while stopping or killing
 * clears it before the process is touched.
 */
#include "support/server_child.h"

#include <signal.h>

#include <regex>

namespace kelvaro::test {

std::filesystem::path built_server_program() {
    return KELVARO_BUILT_SERVER_PROGRAM;
}

ServerChild::ServerChild(std::filesystem::path data, ServerChildOptions options)
    : data_(std::move(data)), options_(std::move(options)) {
    start();
}

ServerChild::~ServerChild() {
    stop();
}

void ServerChild::start() {
    std::vector<std::string> words{"--listen", "127.0.0.1:0", "--data", data_.string()};
    words.insert(words.end(), options_.args.begin(), options_.args.end());
    process_.emplace(options_.program.string(), words, options_.process);
    const auto listening = process_->read_until(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"),
                                                options_.start_limit);
    port_ = listening ? static_cast<std::uint16_t>(std::stoi((*listening)[1].str())) : 0;
}

int ServerChild::stop(std::chrono::milliseconds limit) {
    port_ = 0;
    if (!process_ || !process_->running()) {
        return -1;
    }
    process_->signal(SIGTERM);
    const int code = process_->wait_exit(limit);
    process_->kill_now();
    return code;
}

void ServerChild::kill_now() {
    port_ = 0;
    if (process_) {
        process_->kill_now();
    }
}

bool ServerChild::restart() {
    // The old process must be gone before a new one opens the same data folder.
    kill_now();
    process_.reset();
    start();
    return up();
}

int run_server_program(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
    ChildProcess program(built_server_program().string(), args);
    return program.wait_exit(limit);
}

}  // namespace kelvaro::test
