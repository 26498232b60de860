#pragma once

#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// `codes add|expire|revive|remove|list`: the redeem codes.
void add_redeem_code_admin_commands(AdminCommandTable& table);

}  // namespace kelvaro::server
