/*
 * Writes log records to standard error through one spdlog logger, as readable text or as one JSON
 * object per line. The public calls all end in write(), which looks at the current format and
 * picks either the ready text or a line from json_log_line(). Failures while logging are
 * swallowed, so a record may be lost but the caller carries on.
 */
#include "server/server_log.h"

#include <atomic>
#include <ctime>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace kelvaro::server {

namespace {

// Atomic because any logging thread reads it; relaxed order is enough, as no other data is
// published through it.
std::atomic<LogFormat> log_format{LogFormat::Text};

// Built on first use, which the language makes thread-safe for a local static. The sink is the
// locking kind, so threads can share it.
spdlog::logger& server_logger() {
    static const auto logger = [] {
        auto created = std::make_shared<spdlog::logger>(
            "kelvaro.server", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        created->set_pattern("%Y-%m-%d %H:%M:%S [%l] %v");
        return created;
    }();
    return *logger;
}

spdlog::level::level_enum spdlog_level(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        default:
            return spdlog::level::info;
    }
}

const char* level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        default:
            return "info";
    }
}

void write(LogLevel level, std::string_view event, const LogFields& fields,
           std::string_view text) noexcept {
    try {
        if (log_format.load(std::memory_order_relaxed) == LogFormat::Json) {
            // The line is passed as an argument to "{}", not as the format, so braces in it are
            // printed as they are.
            server_logger().log(
                spdlog_level(level), "{}",
                json_log_line(std::chrono::system_clock::now(), level, event, fields));
        } else {
            server_logger().log(spdlog_level(level), "{}", text);
        }
    } catch (...) {
    }
}

void write_message(LogLevel level, std::string_view message) noexcept {
    // Building the field list allocates before write() is entered, so its own catch would not
    // cover that; escaping this noexcept function would end the process.
    try {
        write(level, "message", {{"text", std::string(message)}}, message);
    } catch (...) {
    }
}

}  // namespace

void set_server_log_format(LogFormat format) {
    log_format.store(format, std::memory_order_relaxed);
    // The JSON line carries its own time and level.
    server_logger().set_pattern(format == LogFormat::Json ? "%v" : "%Y-%m-%d %H:%M:%S [%l] %v");
}

void server_log_info(std::string_view message) {
    write_message(LogLevel::Info, message);
}
void server_log_warning(std::string_view message) {
    write_message(LogLevel::Warning, message);
}
void server_log_error(std::string_view message) {
    write_message(LogLevel::Error, message);
}

void server_log_event(LogLevel level, std::string_view event, const LogFields& fields,
                      std::string_view text) {
    try {
        if (!text.empty()) {
            write(level, event, fields, text);
            return;
        }
        // Event "stopping" with reason=signal becomes "stopping reason=signal". Values are neither
        // quoted nor escaped here.
        std::string line(event);
        for (const auto& [key, value] : fields) {
            line += ' ' + key + '=' + value;
        }
        write(level, event, fields, line);
    } catch (...) {
    }
}

std::string json_log_line(std::chrono::system_clock::time_point time, LogLevel level,
                          std::string_view event, const LogFields& fields) {
    using namespace std::chrono;
    const auto since_epoch = time.time_since_epoch();
    const std::time_t seconds = duration_cast<std::chrono::seconds>(since_epoch).count();
    // The remainder within the second: 1714564800123 ms gives 123, which is padded to three digits
    // below.
    const auto millis = duration_cast<milliseconds>(since_epoch).count() % 1000;
    std::tm utc{};
    // The reentrant form fills a local struct, so threads logging at once do not share a buffer.
    gmtime_r(&seconds, &utc);
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char with_millis[48];
    std::snprintf(with_millis, sizeof with_millis, "%.*s.%03dZ", static_cast<int>(length), stamp,
                  static_cast<int>(millis));
    // The ordered type keeps keys as inserted, so each line starts with the time.
    nlohmann::ordered_json line;
    line["time"] = with_millis;
    line["level"] = level_name(level);
    line["event"] = std::string(event);
    // Set up front so that a record without fields shows {} rather than null.
    line["fields"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : fields) {
        // A repeated key keeps its last value, while the text format prints each one.
        line["fields"][key] = value;
    }
    // Indent -1 keeps the object on one line, and line feeds inside values are escaped.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kelvaro::server
