/*
 * Loads JSON files with a fallback and replaces files in one step. save_json turns a document into
 * text with format_json and hands it to write_file_atomically, which fills a uniquely named
 * temporary beside the target, flushes it and renames it over the target. The TemporaryFile guard
 * undoes an attempt that fails on the way, while remove_stale_temporaries clears up after
 * processes that never reached their guard. Loading reports trouble through the log and the
 * fallback, writing through exceptions.
 */
#include "platform/json_store.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/client_logging.h"

namespace kelvaro {

namespace fs = std::filesystem;

Json load_json(const fs::path& path, const Json& fallback) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return fallback;
    }
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw std::runtime_error("cannot open file");
        }
        std::ostringstream text;
        text << in.rdbuf();
        // An empty file is not valid JSON either, so it ends in the parse_error handler and gives
        // the fallback.
        return Json::parse(text.str());
    } catch (const Json::parse_error& error) {
        // The parser's own message quotes the text where it stopped, which may be a secret
        // (the API key in kelvaro.json): the record names only the place.
        log_exception("Failed to load JSON from " + path.string(),
                      std::runtime_error("not valid JSON (stopped at byte " +
                                         std::to_string(error.byte) + ")"));
        return fallback;
    } catch (const std::exception& error) {
        log_exception("Failed to load JSON from " + path.string(), error);
        return fallback;
    }
}

// Walks the tree with its own stack of borrowed pointers; the root has depth 0 and scalars never
// count. With max_depth 2, [[1]] passes, since its arrays sit at depths 0 and 1, while [[[]]]
// fails on the empty array at depth 2. A max_depth of 0 admits scalars only.
bool json_depth_within(const Json& value, std::size_t max_depth) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        // A copy, because a reference into the vector would dangle after pop_back.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) {
            continue;
        }
        if (depth >= max_depth) {
            return false;
        }
        for (const auto& child : *node) {
            pending.emplace_back(&child, depth + 1);
        }
    }
    return true;
}

std::string format_json(const Json& data, int indent) {
    return data.dump(indent, ' ', true, Json::error_handler_t::replace);
}

namespace {

// Reads errno itself, so it must directly follow the failed call, before anything else can change
// errno.
[[noreturn]] void throw_errno(const std::string& what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Closes the descriptor and removes the temporary file unless the write was committed.
struct TemporaryFile {
    fs::path path;
    // -1 means there is nothing to close. Whoever closes the descriptor must reset it, or the
    // destructor would close the number again, by then perhaps another thread's file.
    int fd = -1;
    bool committed = false;
    ~TemporaryFile() {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!committed) {
            // The error_code form does not throw for a failed removal, which matters in a
            // destructor that may run during another exception.
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
};

// Removes the temporaries of `path` left by processes that died mid-write (a kill, a power
// cut): nothing reads them, and without this every such death leaves one more file behind.
// A temporary of a live process (maybe another client in the same folder) is left alone.
void remove_stale_temporaries(const fs::path& path) {
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string prefix = path.filename().string() + ".tmp.";
    std::error_code ec;
    // Clean-up is best effort: a folder that cannot be listed ends the loop without failing the
    // write.
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::string rest = name.substr(prefix.size());  // "<pid>.<counter>"
        const auto dot = rest.find('.');
        char* stop = nullptr;
        const long pid = std::strtol(rest.c_str(), &stop, 10);
        // The number must run exactly up to the first dot: "4321.7" gives pid 4321, while
        // "4321x.7" is left alone. Zero and negative values would make kill address process
        // groups, and our own pid may belong to a write under way in another thread.
        if (dot == std::string::npos || stop != rest.c_str() + dot || pid <= 0 ||
            pid == ::getpid()) {
            continue;
        }
        // Signal 0 delivers nothing and only tests for existence. Only ESRCH proves the process is
        // gone; EPERM means it lives under another user.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace

void write_file_atomically(const fs::path& path, std::string_view content) {
    const fs::path parent = path.parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent);
    }
    remove_stale_temporaries(path);
    // Shared by all threads, so simultaneous writes to the same path get different temporaries.
    static std::atomic<unsigned> counter{0};
    TemporaryFile temp;
    temp.path = path;
    temp.path += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (temp.fd < 0) {
        throw_errno("cannot create temporary file", temp.path);
    }
    const char* data = content.data();
    size_t left = content.size();
    // write may accept only part of the data, so the loop continues from where it stopped; a call
    // interrupted by a signal is repeated.
    while (left > 0) {
        const ssize_t written = ::write(temp.fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot write file", temp.path);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // Must come before the rename, or a power cut could leave the final name pointing at content
    // that never reached the disk.
    if (::fsync(temp.fd) != 0) {
        throw_errno("cannot flush file", temp.path);
    }
    if (::close(temp.fd) != 0) {
        // Linux releases the descriptor even when close reports an error, so the guard must not
        // close it again.
        temp.fd = -1;
        throw_errno("cannot close file", temp.path);
    }
    temp.fd = -1;
    // Readers see either the old file or the whole new one. If this throws, committed is still
    // false and the guard removes the temporary.
    fs::rename(temp.path, path);
    temp.committed = true;
}

void save_json(const fs::path& path, const Json& data, int indent) {
    write_file_atomically(path, format_json(data, indent));
}

}  // namespace kelvaro
