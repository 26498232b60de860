#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaro::server {

// Exit codes of `kelvaro-server admin`.
inline constexpr int ADMIN_EXIT_DONE = 0;
inline constexpr int ADMIN_EXIT_FAILED = 1;  // the change could not be made
inline constexpr int ADMIN_EXIT_USAGE = 2;   // the command line was wrong

// How an operator command refuses: the message goes to standard error and `code()` becomes
// the exit code; a usage error also prints the command list.
class AdminError : public std::runtime_error {
  public:
    AdminError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

inline AdminError admin_usage_error(const std::string& message) {
    return AdminError(message, ADMIN_EXIT_USAGE);
}

inline AdminError admin_failure(const std::string& message) {
    return AdminError(message, ADMIN_EXIT_FAILED);
}

// Throws "COMMAND: wrong number of arguments" unless there are exactly `count` arguments.
inline void require_argument_count(const std::vector<std::string>& args, std::size_t count,
                                   const std::string& command) {
    if (args.size() != count) {
        throw admin_usage_error(command + ": wrong number of arguments");
    }
}

}  // namespace kelvaro::server
