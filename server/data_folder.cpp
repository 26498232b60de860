#include "server/data_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include "server/storage/database.h"

namespace kelvaro::server {

namespace fs = std::filesystem;

void secure_data_folder(const fs::path& data_dir) {
    fs::create_directories(data_dir);
    fs::permissions(data_dir, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path database = database_path(data_dir);
    // A new database file is made here, empty, so that it never exists with wider rights.
    // O_EXCL: an existing file is never opened (see the header).
    const int fd = ::open(database.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    const auto private_file = fs::perms::owner_read | fs::perms::owner_write;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path file = database.string() + suffix;
        std::error_code missing;
        if (fs::exists(file, missing)) {
            fs::permissions(file, private_file, fs::perm_options::replace);
        }
    }
}

}  // namespace kelvaro::server
