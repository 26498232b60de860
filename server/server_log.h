#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro::server {

// The server's log: standard error, one line per record. The one process-wide logger.
void server_log_info(std::string_view message);
void server_log_warning(std::string_view message);
void server_log_error(std::string_view message);

enum class LogLevel { Info, Warning, Error };
enum class LogFormat {
    Text,  // "2024-05-01 12:00:00 [info] message", as a person reads it
    Json,  // one JSON object per line, for log collectors
};

// How every record after this call is written; Text until set. Call it before the threads
// start.
void set_server_log_format(LogFormat format);

using LogFields = std::vector<std::pair<std::string, std::string>>;

// A record with a name of its own ("stopping") and its fields. In the text format `text`, or
// "event key=value ..." without it; in JSON {"time","level","event","fields"}. The plain
// calls above are the event "message" with the field "text" in JSON.
void server_log_event(LogLevel level, std::string_view event, const LogFields& fields = {},
                      std::string_view text = {});

// One JSON log line (no line feed): time in UTC with milliseconds, the level's name, the
// event and its fields as text. Invalid UTF-8 in a field is replaced, never thrown on.
std::string json_log_line(std::chrono::system_clock::time_point time, LogLevel level,
                          std::string_view event, const LogFields& fields);

}  // namespace kelvaro::server
