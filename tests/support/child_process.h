#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace kelvaro::test {

// How a child process is started, beyond its program and words.
struct ChildOptions {
    bool log_on_output = false;  // standard error on the output pipe too (else it stays ours)
    rlim_t soft_open_files = 0;  // the child's descriptor limits; 0 = inherited
    rlim_t hard_open_files = 0;
    std::vector<int> cpus;  // the child's CPU affinity; empty = inherited
};

// A program as a child process, its standard output on a pipe (standard error stays the
// caller's unless asked for). Killed with SIGKILL and reaped when the object goes, unless it
// already ended. Every wait is bounded.
class ChildProcess {
  public:
    // Throws std::runtime_error when the program cannot be started (with limits or an
    // affinity to set, a program that cannot be run ends at once with exit code 127 instead).
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads standard output until a line is complete or `limit` passes ("" then; the end of
    // the output gives what is left of a line).
    std::string read_line(std::chrono::milliseconds limit);
    // Reads lines until one matches `pattern`; the match (valid until the next read_until),
    // or nothing once `limit` passes or the output ends.
    std::optional<std::smatch> read_until(const std::regex& pattern,
                                          std::chrono::milliseconds limit);
    // Every line read so far, the last one (a match of read_until) at the back.
    const std::vector<std::string>& lines() const { return lines_; }

    void signal(int sig);
    // The exit code (128 + the signal when one ended it), or -1 when it did not end within
    // `limit`. Its output is read meanwhile, so a child that writes a lot cannot block.
    int wait_exit(std::chrono::milliseconds limit);
    // SIGKILL, then waits for it to end.
    void kill_now();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

  private:
    bool fill(std::chrono::milliseconds limit);  // false on timeout or the end of the output
    std::optional<std::string> take_line();

    pid_t pid_ = -1;
    int out_ = -1;
    bool output_ended_ = false;
    std::string buffer_;
    std::vector<std::string> lines_;
    std::string matched_line_;  // what the last match of read_until points into
};

}  // namespace kelvaro::test
