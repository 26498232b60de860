#pragma once

#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// `maintenance`, `announcement`, `credits`, `map-events` and `show`: the values the
// availability handlers serve.
void add_availability_admin_commands(AdminCommandTable& table);

}  // namespace kelvaro::server
