#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// Every operator command, in the order `admin help` lists them.
AdminCommandTable admin_command_table();

// `kelvaro-server admin ...` with every command (operator/admin_command.h).
int run_admin_command(const std::vector<std::string>& args, Clock& clock, std::ostream& out,
                      std::ostream& err);

}  // namespace kelvaro::server
