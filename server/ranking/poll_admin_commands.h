#pragma once

#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// `polls create|close|list|FILE`: the polls the game's main menu shows.
void add_poll_admin_commands(AdminCommandTable& table);

}  // namespace kelvaro::server
