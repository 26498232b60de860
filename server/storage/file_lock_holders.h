#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvaro::server {

// A byte-range lock some process holds on a file, as the kernel lists it in /proc/locks.
struct FileLockHolder {
    long pid = 0;        // -1 for a lock of an open file description (OFD), which has no owner
    bool write = false;  // a write (exclusive) lock; else a read (shared) one
};

// Where a file lives, as /proc/locks names it.
struct FileIdentity {
    unsigned major = 0;
    unsigned minor = 0;
    std::uint64_t inode = 0;
};

// The granted POSIX and OFD locks that the text of /proc/locks lists on `file`; waiting
// requests ("->") and whole-file flock locks are left out, as are lines it cannot read.
std::vector<FileLockHolder> parse_file_locks(std::string_view proc_locks, const FileIdentity& file);

// The locks held on `path` now. Reads /proc/locks and stats the path, and never opens the
// file itself: nothing when either cannot be read.
std::optional<std::vector<FileLockHolder>> file_lock_holders(const std::filesystem::path& path);

}  // namespace kelvaro::server
