#pragma once

#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// `coins USER +N|-N`: a correction of a coin balance, written to the ledger.
void add_coin_admin_commands(AdminCommandTable& table);

}  // namespace kelvaro::server
