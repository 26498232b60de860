#pragma once

#include <filesystem>

namespace kelvaro::server {

// Makes the data folder (created when missing) usable by the server's own user only: the
// folder 0700, the database and its journal files 0600. An existing folder or file that
// others could read is tightened. Call it before the database is first opened: it works on the
// files by path only and opens none that exists, because closing any descriptor of a file
// drops every POSIX lock this process holds on it, SQLite's among them. SQLite gives the
// journal files it makes later the database file's own rights. Throws
// std::filesystem::filesystem_error on failure.
void secure_data_folder(const std::filesystem::path& data_dir);

}  // namespace kelvaro::server
