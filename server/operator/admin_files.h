#pragma once

#include <string>

#include "platform/json_store.h"
#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// Files an operator command reads, at most this large.
inline constexpr std::size_t ADMIN_FILE_MAX = 256 * 1024;

// The whole file; an admin_failure when it cannot be read, is larger than ADMIN_FILE_MAX, or
// is the data folder's database or one of its journal files (reading those would drop the
// tool's own locks on them: see data_folder.h).
std::string read_admin_file(const AdminContext& context, const std::string& path);

// A JSON list of objects, given bare or as the value of `wrapper_key` in an object, nested
// at most 8 deep; an admin_failure otherwise.
Json read_admin_json_list(const AdminContext& context, const std::string& path,
                          const char* wrapper_key);

}  // namespace kelvaro::server
