/*
 * Starts the server program as a child process, either in the background with its output read
 * through a pipe, or as an admin command that is waited for. Both ways go through spawn, which
 * throws if the program cannot be started.
 */
#include "server_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace kelvaro::test {

namespace {

pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions) {
    std::vector<std::string> words{KELVARO_SERVER_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of words, so that vector must be complete before they are
    // taken; growing it later could move them.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, KELVARO_SERVER_PROGRAM, actions, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start kelvaro-server");
    }
    return pid;
}

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_ = spawn(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read can report end of file once the child's side is
    // closed.
    close(fds[1]);
    out_ = fds[0];
}

ServerProcess::~ServerProcess() {
    // A pid of -1 would make kill signal every process it is allowed to.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    close(out_);
}

std::string ServerProcess::read_line(std::chrono::milliseconds limit) {
    // One deadline covers the whole line, however many chunks it arrives in.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (buffer_.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return "";
        }
        char chunk[512];
        const auto n = read(out_, chunk, sizeof chunk);
        if (n <= 0) {
            return "";
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    const auto end = buffer_.find('\n');
    std::string line = buffer_.substr(0, end);
    // Text after the newline stays for the next call: "a\nb" returns "a" and keeps "b".
    buffer_.erase(0, end + 1);
    return line;
}

int run_server_admin(const std::vector<std::string>& args) {
    std::vector<std::string> words{"admin"};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t pid = spawn(words, nullptr);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kelvaro::test
