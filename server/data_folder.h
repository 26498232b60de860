#pragma once

#include <filesystem>

namespace kelvaro::server {

// Makes the data folder (created when missing) usable by the server's own user only: the
// folder 0700, the database and its journal files 0600. An existing folder or file that
// others could read is tightened. Throws std::filesystem::filesystem_error on failure.
void secure_data_folder(const std::filesystem::path& data_dir);

}  // namespace kelvaro::server
