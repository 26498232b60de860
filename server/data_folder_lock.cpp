/*
 * Claims the data folder with a lock on a small file and, separately, looks up which processes
 * hold locks on the database file. The claim lasts as long as the descriptor the constructor
 * opens; the pid written into the file serves only the message a refused server gives. The two
 * database checks keep no state: each takes a fresh list of lock holders, and without a list the
 * first stays silent and the second passes.
 */
#include "server/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "server/server_log.h"
#include "server/storage/file_lock_holders.h"

namespace kelvaro::server {

namespace {

std::string pid_in(const std::filesystem::path& lock_file) {
    std::ifstream in(lock_file);
    std::string pid;
    in >> pid;
    // An empty file gives "" as well, so the caller's message simply leaves the pid out.
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : "";
}

std::string program_name(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    // A process that has ended meanwhile has no such file, which leaves the name empty.
    return name.empty() ? "unknown" : name;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& data_dir) {
    const std::filesystem::path file = data_dir / DATA_FOLDER_LOCK_FILE;
    // No O_TRUNC: the file may still hold a running owner's pid. O_CLOEXEC keeps a program started
    // by the server from inheriting the lock.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, as close may change errno. The destructor does not run when a constructor
        // throws, so the descriptor is closed here.
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error != EWOULDBLOCK) {
            throw std::system_error(error, std::generic_category(), "cannot lock " + file.string());
        }
        const std::string pid = pid_in(file);
        throw DataFolderInUse("another kelvaro-server" + (pid.empty() ? "" : " (pid " + pid + ")") +
                              " is running on the data folder " + data_dir.string() +
                              "; stop it first, or give this one another --data");
    }
    // Written only once the lock is held. A failure is just logged, since the lock and not the pid
    // makes the claim.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        server_log_warning("cannot write the pid into " + file.string());
    }
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) {
        // Emptied first, so a pid left in the file never names a server that has gone.
        [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
        ::close(fd_);
    }
}

void report_other_database_users(const std::filesystem::path& database) {
    const auto holders = file_lock_holders(database);
    if (!holders) {
        return;
    }
    // One entry per process however many locks it holds: a read and a write lock of pid 812 give
    // one warning, not two lines.
    std::map<long, bool> writes_by_pid;
    for (const auto& holder : *holders) {
        if (holder.pid != ::getpid()) {
            writes_by_pid[holder.pid] = writes_by_pid[holder.pid] || holder.write;
        }
    }
    for (const auto& [pid, writes] : writes_by_pid) {
        const std::string who =
            pid < 0 ? std::string("a process (an open file description lock)")
                    : "process " + std::to_string(pid) + " (" + program_name(pid) + ")";
        if (writes) {
            server_log_warning(who + " holds a write lock on " + database.string() +
                               ": while it keeps it, the server's writes wait and then fail");
        } else {
            server_log_info(who + " has " + database.string() + " open for reading");
        }
    }
}

bool check_own_database_lock(const std::filesystem::path& database) {
    const auto holders = file_lock_holders(database);
    if (!holders) {
        return true;
    }
    for (const auto& holder : *holders) {
        if (holder.pid == ::getpid()) {
            return true;
        }
    }
    server_log_error("the server holds no lock on " + database.string() +
                     ": a reader or the operator tool could then delete its write-ahead log "
                     "and lose data; keep the data folder on a local file system");
    return false;
}

}  // namespace kelvaro::server
