#pragma once

#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// `rank`, `ban` and `unban`: the operator's side of staff ranks and bans.
void add_moderation_admin_commands(AdminCommandTable& table);

}  // namespace kelvaro::server
