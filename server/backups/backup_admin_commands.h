#pragma once

#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// `backup FILE` (a consistent copy while the server runs) and `restore FILE` (into a
// stopped server's folder).
void add_backup_admin_commands(AdminCommandTable& table);

}  // namespace kelvaro::server
