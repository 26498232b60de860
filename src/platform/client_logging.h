#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The first line of the trace an exception's record carries.
inline constexpr const char* LOG_TRACE_HEADER = "Trace (most recent error last):";

inline constexpr const char* CLIENT_LOGGER_NAME = "kelvaro.client";
inline constexpr std::size_t RECENT_LOG_LINES = 250;
inline constexpr std::size_t LOG_FILE_MAX_BYTES = 1'000'000;
inline constexpr int LOG_FILE_BACKUPS = 3;

// The folder the running program lives in (the log folder and assets sit beside it).
std::filesystem::path program_directory();

// Creates the client logger once per process: standard error, the recent-lines buffer and
// `logs_dir`/client.log (rotated). A second call changes nothing. When the folder or file
// cannot be opened the logger goes on with the console and the buffer only.
void create_client_logger(const std::filesystem::path& logs_dir);
void create_client_logger();  // logs/ beside the program

// Flushes and removes the client logger and empties the recent lines; the next record or create
// call makes a new one. Used at exit and by tests that need a logger of their own.
void shutdown_client_logger();

// None of these ever throws into the caller. Used before create_client_logger(), they
// create the logger with its default folder first.
void log_info(std::string_view message);
void log_warning(std::string_view message);
// An error record: `context`, followed (inside a catch block) by the trace of the exception
// being handled.
void log_exception(std::string_view context);
// An error record "context: error" followed by the error's trace.
void log_exception(std::string_view context, const std::exception& error);

// The last `limit` lines of the recent-lines buffer, oldest first; all when `limit` <= 0.
std::vector<std::string> get_recent_logs(int limit = 80);

// The trace lines the log writes for an error: its type and message, then every nested
// cause. Exposed for the debug tools that show errors on screen.
std::string describe_exception_trace(const std::exception& error);

}  // namespace kelvaro
