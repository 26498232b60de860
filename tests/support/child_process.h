#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kelvaro::test {

// A program of the build as a child process, its standard output on a pipe (standard error
// stays the test's). Killed with SIGKILL and reaped when the object goes, unless it already
// ended.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads standard output until a line is complete or `limit` passes ("" then).
    std::string read_line(std::chrono::milliseconds limit);
    // SIGKILL, then waits for it to end.
    void kill_now();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace kelvaro::test
