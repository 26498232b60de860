/*
 * Turns log calls from any thread into formatted records on standard error, in a rotated file and
 * in a bounded list of recent lines in memory. Records pass through one function that looks the
 * logger up in spdlog's registry, creates it on first use and swallows failures. Creation and
 * shutdown share a lock, and one distributing sink hands each record to the outputs. Exceptions
 * are logged as a trace that follows their nested causes.
 */
#include "platform/client_logging.h"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <typeinfo>

#include <spdlog/details/null_mutex.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/mutex.h"
#include "platform/rotating_log_file.h"

namespace kelvaro {

namespace fs = std::filesystem;

namespace {

// Level names as the game prints them: INFO, WARNING, ERROR.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        std::string_view name;
        switch (msg.level) {
            case spdlog::level::warn:
                name = "WARNING";
                break;
            case spdlog::level::err:
            case spdlog::level::critical:
                name = "ERROR";
                break;
            case spdlog::level::info:
                name = "INFO";
                break;
            default:
                name = "DEBUG";
                break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelNameFlag>();
    }
};

std::unique_ptr<spdlog::formatter> make_record_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag has to be added before the pattern is set, because setting the pattern compiles it
    // and looks up '*' at that moment.
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S [%*] %v");
    return formatter;
}

// The last lines written, for the debug console. Written under the logger's lock, read by
// copy from any thread under its own.
class RecentLines {
  public:
    // Stores a record line by line, so the limit counts lines and not records: a trace of ten
    // lines can push out ten older ones.
    void add_record(std::string_view text) {
        MutexLock lock(mutex_);
        for (;;) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            lines_.emplace_back(line);
            if (lines_.size() > RECENT_LOG_LINES) {
                lines_.pop_front();
            }
            if (end == std::string_view::npos) {
                break;
            }
            text.remove_prefix(end + 1);
        }
    }
    void clear() {
        MutexLock lock(mutex_);
        lines_.clear();
    }
    std::vector<std::string> last(int limit) const {
        MutexLock lock(mutex_);
        // Starts from everything held and only ever lowers the count: with 30 lines stored, a
        // limit of 80 returns 30. This keeps the subtraction below from reaching before the first
        // line.
        size_t count = lines_.size();
        if (limit > 0 && static_cast<size_t>(limit) < count) {
            count = static_cast<size_t>(limit);
        }
        return {lines_.end() - static_cast<std::ptrdiff_t>(count), lines_.end()};
    }

  private:
    mutable Mutex mutex_;
    std::deque<std::string> lines_ GUARDED_BY(mutex_);
};

RecentLines& recent_lines() {
    static RecentLines buffer;
    return buffer;
}

// Needs no lock of its own, since the distributing sink holds its mutex while calling it.
class RecentLinesSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        std::string_view text(formatted.data(), formatted.size());
        // The formatter ends each record with a line break, which add_record would otherwise store
        // as an extra empty line.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.remove_suffix(1);
        }
        recent_lines().add_record(text);
    }
    void flush_() override {}
};

std::mutex& creation_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Two threads may both find no logger here; the second check, made under the lock in
// create_client_logger, lets just one of them build it. The result can still be null when a
// shutdown comes in between, hence the test in write_record.
std::shared_ptr<spdlog::logger> client_logger() {
    if (auto logger = spdlog::get(CLIENT_LOGGER_NAME)) {
        return logger;
    }
    create_client_logger();
    return spdlog::get(CLIENT_LOGGER_NAME);
}

void write_record(spdlog::level::level_enum level, std::string_view message) noexcept {
    try {
        if (auto logger = client_logger()) {
            // The message goes in as an argument and not as the format, so braces in it are
            // printed as they stand.
            logger->log(level, "{}", message);
        }
    } catch (...) {
        // Logging never raises into the caller.
    }
}

std::string demangled_type_name(const std::exception& error) {
    const char* raw = typeid(error).name();
    int status = 0;
    // The demangler allocates with malloc, so the name has to be released with free. When it
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(raw);
}

void append_trace(std::string& out, const std::exception& error, int depth) {
    out += depth == 0 ? LOG_TRACE_HEADER : "";
    out += "\n  ";
    out += depth == 0 ? "" : "caused by ";
    out += demangled_type_name(error);
    out += ": ";
    out += error.what();
    // The first error has depth 0, so a trace lists at most nine errors, however deep the nesting
    // goes.
    if (depth >= 8) {
        return;
    }
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& cause) {
        append_trace(out, cause, depth + 1);
    } catch (...) {
        out += "\n  caused by an unknown error";
    }
}

}  // namespace

fs::path program_directory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        return exe.parent_path();
    }
    return fs::current_path(ec);
}

void create_client_logger(const fs::path& logs_dir) {
    std::lock_guard lock(creation_mutex());
    // A registered logger without sinks does not count as created. It is dropped further down,
    // because register_logger throws when the name is still taken.
    if (auto existing = spdlog::get(CLIENT_LOGGER_NAME); existing && !existing->sinks().empty()) {
        return;
    }
    // One distributing sink with one lock, so a record reaches every output whole before
    // the next one starts.
    auto outputs = std::make_shared<spdlog::sinks::dist_sink_mt>();
    outputs->add_sink(std::make_shared<spdlog::sinks::stderr_sink_st>());
    outputs->add_sink(std::make_shared<RecentLinesSink>());
    try {
        fs::create_directories(logs_dir);
        outputs->add_sink(std::make_shared<RotatingLogFile>(logs_dir / "client.log",
                                                            LOG_FILE_MAX_BYTES, LOG_FILE_BACKUPS));
    } catch (const std::exception&) {
        // No file output: console and buffer only, and nothing reported.
    }
    // Comes after the outputs are added, because the distributing sink passes clones of the
    // formatter to the sinks it holds at this moment.
    outputs->set_formatter(make_record_formatter());
    spdlog::drop(CLIENT_LOGGER_NAME);
    auto logger = std::make_shared<spdlog::logger>(CLIENT_LOGGER_NAME, outputs);
    logger->set_level(spdlog::level::info);
    // Each record is flushed as it is written, so lines do not sit in a buffer if the program ends
    // abruptly.
    logger->flush_on(spdlog::level::info);
    spdlog::register_logger(logger);
}

void create_client_logger() {
    create_client_logger(program_directory() / "logs");
}

void shutdown_client_logger() {
    std::lock_guard lock(creation_mutex());
    if (auto logger = spdlog::get(CLIENT_LOGGER_NAME)) {
        logger->flush();
    }
    spdlog::drop(CLIENT_LOGGER_NAME);
    recent_lines().clear();
}

void log_info(std::string_view message) {
    write_record(spdlog::level::info, message);
}

void log_warning(std::string_view message) {
    write_record(spdlog::level::warn, message);
}

std::string describe_exception_trace(const std::exception& error) {
    std::string out;
    append_trace(out, error, 0);
    return out;
}

void log_exception(std::string_view context) {
    std::string text(context);
    try {
        // Outside a catch block there is no current exception, and the record holds the context
        // alone. Rethrowing is the way to get at the exception's type and message.
        if (auto current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& error) {
                text += "\n" + describe_exception_trace(error);
            } catch (...) {
                text += std::string("\n") + LOG_TRACE_HEADER + "\n  unknown error";
            }
        }
    } catch (...) {
    }
    write_record(spdlog::level::err, text);
}

void log_exception(std::string_view context, const std::exception& error) {
    std::string text;
    // If building the trace fails, for instance for lack of memory, the text gathered so far is
    // still logged.
    try {
        text.append(context).append(": ").append(error.what());
        text += "\n" + describe_exception_trace(error);
    } catch (...) {
    }
    write_record(spdlog::level::err, text);
}

std::vector<std::string> get_recent_logs(int limit) {
    try {
        return recent_lines().last(limit);
    } catch (...) {
        return {};
    }
}

}  // namespace kelvaro
