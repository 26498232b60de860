#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/operator/admin_command_table.h"

namespace kelvaro::server {

// `kelvaro-server admin [--data DIR] COMMAND ...` with the commands of `table`: changes what
// the clients only read, in the data folder's database, so a running server serves it from
// its next request on. `args` are the words after "admin". Returns the process exit code
// (0 done, 1 failed, 2 usage error or unknown command).
int run_admin_command(const AdminCommandTable& table, const std::vector<std::string>& args,
                      Clock& clock, std::ostream& out, std::ostream& err);

}  // namespace kelvaro::server
