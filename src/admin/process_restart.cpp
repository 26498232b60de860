/*
 * Restarts the program in place: the argument list is rebuilt from /proc, descriptors are marked
 * for closing, then execv replaces the process image and keeps the process id.
 */
#include "admin/process_restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/client_logging.h"

namespace kelvaro {

namespace {

// The kernel ends each argument with a NUL byte, so an empty argument in the middle is kept as an
// empty string.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : text) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        args.push_back(current);
    }
    return args;
}

// Marks descriptors instead of closing them, so they stay usable here if execv fails.
void close_descriptors_on_exec() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return;
    }
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        // The entries "." and ".." convert to 0 and drop out with the standard three; the
        // listing's own descriptor is left to closedir.
        if (fd > 2 && fd != own) {
            fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
        }
    }
    closedir(dir);
}

}  // namespace

void restart_process() {
    std::vector<std::string> args = own_arguments();
    if (args.empty()) {
        log_warning("Restart failed: the command line could not be read");
        return;
    }
    // These pointers lead into the strings of `args`, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    close_descriptors_on_exec();
    execv("/proc/self/exe", argv.data());
    log_warning(std::string("Restart failed: ") + std::strerror(errno));
}

}  // namespace kelvaro
