#include "server/admin_commands.h"

#include "server/availability/availability_admin_commands.h"
#include "server/backups/backup_admin_commands.h"
#include "server/coins/coin_admin_commands.h"
#include "server/coins/redeem_code_admin_commands.h"
#include "server/moderation/moderation_admin_commands.h"
#include "server/moderation/report_admin_commands.h"
#include "server/operator/admin_command.h"
#include "server/ranking/poll_admin_commands.h"

namespace kelvaro::server {

// Each subsystem keeps its rows and their handlers in its own `*_admin_commands.cpp`; a new
// group is one more line here.
AdminCommandTable admin_command_table() {
    AdminCommandTable table;
    add_availability_admin_commands(table);
    add_poll_admin_commands(table);
    add_moderation_admin_commands(table);
    add_report_admin_commands(table);
    add_coin_admin_commands(table);
    add_redeem_code_admin_commands(table);
    add_backup_admin_commands(table);
    return table;
}

int run_admin_command(const std::vector<std::string>& args, Clock& clock, std::ostream& out,
                      std::ostream& err) {
    return run_admin_command(admin_command_table(), args, clock, out, err);
}

}  // namespace kelvaro::server
