#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kelvaro::test {

// The real kelvaro-server program as a child process with its standard output on a pipe;
// killed and reaped when the object goes.
class ServerProcess {
  public:
    explicit ServerProcess(const std::vector<std::string>& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Reads standard output until a line is complete or `limit` passes ("" then).
    std::string read_line(std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// Runs `kelvaro-server admin ...` to the end; returns its exit code.
int run_server_admin(const std::vector<std::string>& args);

}  // namespace kelvaro::test
