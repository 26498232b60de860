/*
 * Sends each severity through one helper to a shared logger, built on first use and writing to
 * standard error.
 */
#include "server/server_log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace kelvaro::server {

namespace {

spdlog::logger& server_logger() {
    static const auto logger = [] {
        auto created = std::make_shared<spdlog::logger>(
            "kelvaro.server", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        created->set_pattern("%Y-%m-%d %H:%M:%S [%l] %v");
        return created;
    }();
    return *logger;
}

// The message is passed as an argument to "{}", so braces in it print as they are. Exceptions are
// swallowed, so logging cannot interrupt its caller.
void write(spdlog::level::level_enum level, std::string_view message) noexcept {
    try {
        server_logger().log(level, "{}", message);
    } catch (...) {
    }
}

}  // namespace

void server_log_info(std::string_view message) { write(spdlog::level::info, message); }
void server_log_warning(std::string_view message) { write(spdlog::level::warn, message); }
void server_log_error(std::string_view message) { write(spdlog::level::err, message); }

}  // namespace kelvaro::server
