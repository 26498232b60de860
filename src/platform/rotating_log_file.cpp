/*
 * Appends formatted records to a log file and tracks its length in size_, so deciding on a
 * rotation needs no file system call. sink_it_ rotates before writing when necessary; rotate
 * closes the file, shifts the backups and reopens. A null file_ means that reopening failed, and
 * later records are then dropped.
 */
#include "platform/rotating_log_file.h"

#include <stdexcept>
#include <system_error>

namespace kelvaro {

namespace fs = std::filesystem;

RotatingLogFile::RotatingLogFile(fs::path path, std::size_t max_bytes, int backups)
    : path_(std::move(path)), max_bytes_(max_bytes), backups_(backups) {
    open();
}

RotatingLogFile::~RotatingLogFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void RotatingLogFile::open() {
    file_ = std::fopen(path_.c_str(), "ab");
    if (file_ == nullptr) {
        throw std::runtime_error("cannot open log file " + path_.string());
    }
    std::error_code ec;
    // Append mode continues a file from an earlier run, so counting starts at its present length.
    const auto size = fs::file_size(path_, ec);
    size_ = ec ? 0 : static_cast<std::size_t>(size);
}

fs::path RotatingLogFile::backup_path(int index) const {
    fs::path p = path_;
    p += "." + std::to_string(index);
    return p;
}

void RotatingLogFile::rotate() {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    fs::remove(backup_path(backups_), ec);
    // Runs from the highest number down so no backup is overwritten: with three backups, .3 is
    // deleted, .2 becomes .3, then .1 becomes .2.
    for (int i = backups_ - 1; i >= 1; --i) {
        if (fs::exists(backup_path(i), ec)) {
            fs::rename(backup_path(i), backup_path(i + 1), ec);
        }
    }
    fs::rename(path_, backup_path(1), ec);
    try {
        open();
    } catch (const std::exception&) {
        file_ = nullptr;  // the records that follow are dropped, the game goes on
    }
}

void RotatingLogFile::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    // An empty file is never rotated, so a record larger than max_bytes_ is still written whole.
    if (size_ > 0 && size_ + formatted.size() > max_bytes_) {
        rotate();
    }
    if (file_ == nullptr) {
        return;
    }
    if (std::fwrite(formatted.data(), 1, formatted.size(), file_) == formatted.size()) {
        size_ += formatted.size();
    }
    std::fflush(file_);
}

void RotatingLogFile::flush_() {
    if (file_ != nullptr) {
        std::fflush(file_);
    }
}

}  // namespace kelvaro
