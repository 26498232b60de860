#pragma once

#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// `reports` (the open ones), `reports all`, `reports close ID [NOTE...]`.
void add_report_admin_commands(AdminCommandTable& table);

}  // namespace kelvaro::server
