/*
 * Runs a program with its output on a pipe and reads that output with time limits. The constructor
 * works out the arguments and limits, starts the child by posix_spawn or by fork and exec, and
 * keeps the read end. Output then goes from fill into buffer_, and take_line cuts it into lines_
 * for read_line and read_until. A pid_ above zero means a child that is not yet reaped; wait_exit
 * and kill_now set it to -1 once waitpid has collected it.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace kelvaro::test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Never negative, because poll takes a negative timeout as waiting for ever. The cast cuts off
// fractions, so 0.9 ms left counts as 0.
milliseconds left_until(Clock::time_point deadline) {
    return std::max(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()),
                    milliseconds(0));
}

// What the child sets on itself between fork and exec, worked out before the fork: only
// async-signal-safe calls may come after it.
struct ChildSetup {
    // Points into the caller's words and ends with a null pointer, so those strings must stay
    // alive and unchanged until the child has started.
    std::vector<char*> argv;
    bool set_files = false;
    rlimit files{};
    bool set_cpus = false;
    cpu_set_t cpus{};
    bool log_on_output = false;
};

ChildSetup setup_of(std::vector<std::string>& words, const ChildOptions& options) {
    ChildSetup setup;
    for (auto& word : words) {
        setup.argv.push_back(word.data());
    }
    setup.argv.push_back(nullptr);
    setup.set_files = options.soft_open_files != 0 || options.hard_open_files != 0;
    // Starts from our own limits, so a limit left at 0 keeps its present value when just the other
    // one is set.
    getrlimit(RLIMIT_NOFILE, &setup.files);
    if (options.hard_open_files != 0) {
        setup.files.rlim_max = options.hard_open_files;
    }
    if (options.soft_open_files != 0) {
        setup.files.rlim_cur = options.soft_open_files;
    }
    setup.set_cpus = !options.cpus.empty();
    CPU_ZERO(&setup.cpus);
    for (const int cpu : options.cpus) {
        CPU_SET(cpu, &setup.cpus);
    }
    setup.log_on_output = options.log_on_output;
    return setup;
}

// Without limits or an affinity to set, posix_spawn: no copy of this (threaded, perhaps
// sanitized) process is made.
pid_t spawn_child(const ChildSetup& setup, int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not close on exec, unlike the pipe end it is made from.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (setup.log_on_output) {
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    pid_t pid = -1;
    // posix_spawn returns an error number. It becomes -1 here, so the constructor treats it like a
    // failed fork.
    const int failed =
        posix_spawn(&pid, setup.argv[0], &actions, nullptr, setup.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

[[noreturn]] void become_child(const ChildSetup& setup, int output) {
    if (setup.set_files) {
        setrlimit(RLIMIT_NOFILE, &setup.files);
    }
    if (setup.set_cpus) {
        sched_setaffinity(0, sizeof setup.cpus, &setup.cpus);
    }
    // Both ends of the pipe close on exec; the copies made here stay open.
    dup2(output, STDOUT_FILENO);
    if (setup.log_on_output) {
        dup2(output, STDERR_FILENO);
    }
    // Returns only on failure. _exit then skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice.
    execve(setup.argv[0], setup.argv.data(), environ);
    _exit(127);
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int exit_code_of(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const ChildOptions& options) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    const ChildSetup setup = setup_of(words, options);
    int fds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile. A write end held
    // there would delay the end of the output.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (setup.set_files || setup.set_cpus) {
        // posix_spawn cannot set them: fork, then only async-signal-safe calls until exec.
        pid_ = fork();
        if (pid_ == 0) {
            become_child(setup, fds[1]);
        }
    } else {
        pid_ = spawn_child(setup, fds[1]);
    }
    // While our copy of the write end is open, the reader never sees the end of the output. It is
    // closed before the check below, so a failed start closes it too.
    close(fds[1]);
    if (pid_ < 0) {
        // The destructor does not run when a constructor throws, so the read end is closed here.
        close(fds[0]);
        throw std::runtime_error("cannot start " + program);
    }
    out_ = fds[0];
}

ChildProcess::~ChildProcess() {
    kill_now();
    close(out_);
}

void ChildProcess::signal(int sig) {
    // With a pid of -1, kill would signal every process we may signal.
    if (pid_ > 0) {
        kill(pid_, sig);
    }
}

void ChildProcess::kill_now() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // A reaped pid can be given to another process, so it must not be used again.
        pid_ = -1;
    }
}

int ChildProcess::wait_exit(milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        // Asked before the time is checked, so even a limit of 0 notices a child that has ended.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return exit_code_of(status);
        }
        // At most 20 ms at a time, so an exit is noticed soon even if the pipe stays silent.
        const milliseconds pause = std::min(left_until(deadline), milliseconds(20));
        if (pause.count() == 0) {
            return -1;
        }
        // Once the output has ended, fill returns at once. Polling no descriptors then serves as a
        // sleep and keeps the loop from spinning.
        if (!fill(pause) && output_ended_) {
            poll(nullptr, 0, static_cast<int>(pause.count()));
        }
    }
    // Reached when the child was reaped earlier: its exit code is handed out once.
    return -1;
}

bool ChildProcess::fill(milliseconds limit) {
    if (output_ended_) {
        return false;
    }
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) {
        return false;
    }
    char chunk[4096];
    const auto n = read(out_, chunk, sizeof chunk);
    if (n <= 0) {
        // A read of 0 bytes is the end of the output, and so is an error, except an interruption
        // by a signal, after which reading can go on.
        output_ended_ = n == 0 || errno != EINTR;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ChildProcess::take_line() {
    auto end = buffer_.find('\n');
    if (end == std::string::npos) {
        // A rest without a newline is held back while more may come, and given as the last line
        // once the output has ended.
        if (!output_ended_ || buffer_.empty()) {
            return std::nullopt;
        }
        end = buffer_.size();
    }
    lines_.push_back(buffer_.substr(0, end));
    // With "ab\ncd" the line is "ab" and three characters go, which leaves "cd" for the next call.
    buffer_.erase(0, std::min(end + 1, buffer_.size()));
    return lines_.back();
}

std::string ChildProcess::read_line(milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (auto line = take_line()) {
            return *line;
        }
        if (!fill(left_until(deadline))) {
            // This fill may have found the end of the output, which turns an unfinished line into
            // one that can be taken.
            return take_line().value_or("");
        }
    }
}

std::optional<std::smatch> ChildProcess::read_until(const std::regex& pattern, milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (auto line = take_line()) {
            // The match holds iterators into the searched text, so the line moves into the member
            // first and the next line read here replaces it. When the output ends with a rest in
            // the buffer, the loop runs again to search that too.
            matched_line_ = std::move(*line);
            std::smatch match;
            if (std::regex_search(matched_line_, match, pattern)) {
                return match;
            }
        } else if (!fill(left_until(deadline)) && (!output_ended_ || buffer_.empty())) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace kelvaro::test
