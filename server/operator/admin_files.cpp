/*
 * Loads the input files an operator names, with a cap on their size, and checks the shape of those
 * that hold JSON lists. Each problem it finds is thrown as an admin failure that names the path,
 * so commands can use the result without checking its outer shape again.
 */
#include "server/operator/admin_files.h"

#include <sys/stat.h>

#include <fstream>

#include "server/operator/admin_error.h"
#include "server/storage/database.h"

namespace kelvaro::server {

namespace {

// Compares device and inode, so a symbolic link, a hard link or another spelling of the path is
// still recognised. A `b` that does not exist matches nothing.
bool same_file(const struct stat& a, const std::filesystem::path& b) {
    struct stat other {};
    return ::stat(b.c_str(), &other) == 0 && other.st_dev == a.st_dev && other.st_ino == a.st_ino;
}

void refuse_database_files(const AdminContext& context, const std::string& path) {
    struct stat asked {};
    if (::stat(path.c_str(), &asked) != 0) {
        return;  // the read below reports it
    }
    const std::string database = database_path(context.data_dir).string();
    // The empty suffix is the database itself; the others are the companion files SQLite keeps
    // beside it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (same_file(asked, database + suffix)) {
            throw admin_failure(path + " is the server's database, not an input file");
        }
    }
}

}  // namespace

std::string read_admin_file(const AdminContext& context, const std::string& path) {
    // Has to come before the stream is opened: the check uses only stat, whereas opening and
    // closing the file is what would drop the locks.
    refuse_database_files(context, path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw admin_failure("cannot read " + path);
    }
    std::string text;
    // Asks for one byte more than allowed, which tells a full file from one too large. Exactly
    // 262144 bytes pass; a longer file yields 262145 and is refused without reading the rest.
    text.resize(ADMIN_FILE_MAX + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > ADMIN_FILE_MAX) {
        throw admin_failure(path + " is larger than " + std::to_string(ADMIN_FILE_MAX) + " bytes");
    }
    return text;
}

Json read_admin_json_list(const AdminContext& context, const std::string& path,
                          const char* wrapper_key) {
    // With exceptions off, bad JSON gives a discarded value. That is neither an object nor an
    // array, so it ends in the "must hold a JSON list" failure.
    Json parsed = Json::parse(read_admin_file(context, path), nullptr, false);
    if (parsed.is_object() && parsed.contains(wrapper_key)) {
        parsed = parsed[wrapper_key];
    }
    if (!parsed.is_array()) {
        throw admin_failure(path + " must hold a JSON list");
    }
    if (!json_depth_within(parsed, 8)) {
        throw admin_failure(path + " is nested too deeply");
    }
    for (const auto& entry : parsed) {
        if (!entry.is_object()) {
            throw admin_failure(path + ": every entry must be an object");
        }
    }
    return parsed;
}

}  // namespace kelvaro::server
