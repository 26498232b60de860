#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

namespace kelvaro {

// A size-rotated log file named like the game wants it: client.log, client.log.1 .. .N.
// Before a record would take the file past `max_bytes`, the files shift up by one (the
// oldest is deleted) and a fresh file receives the record. Used under the logger's lock.
class RotatingLogFile final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
  public:
    // Throws std::runtime_error when the file cannot be opened.
    RotatingLogFile(std::filesystem::path path, std::size_t max_bytes, int backups);
    ~RotatingLogFile() override;

    RotatingLogFile(const RotatingLogFile&) = delete;
    RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

  private:
    void open();
    void rotate();
    std::filesystem::path backup_path(int index) const;

    std::filesystem::path path_;
    std::size_t max_bytes_;
    int backups_;
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kelvaro
