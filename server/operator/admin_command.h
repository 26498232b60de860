#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace kelvaro::server {

// `kelvaro-server admin [--data DIR] COMMAND ...`: changes what the clients only read, in the
// data folder's database, so a running server serves it from its next request on.
// `args` are the words after "admin". Returns the process exit code (0 done, 1 failed,
// 2 usage error).
int run_admin_command(const std::vector<std::string>& args, Clock& clock, std::ostream& out,
                      std::ostream& err);

inline constexpr const char* ADMIN_USAGE =
    "usage: kelvaro-server admin [--data DIR] COMMAND\n"
    "commands:\n"
    "  maintenance on|off             switch maintenance mode\n"
    "  announcement TEXT              set the main-menu announcement (\"\" clears it)\n"
    "  credits FILE                   set the credits text from a UTF-8 file\n"
    "  map-events MAP FILE            set a map's events from a JSON list of event records\n"
    "  polls FILE                     set the polls from a JSON list of polls\n"
    "  rank USER RANK                 set a staff rank (player, moderator, admin, developer, "
    "owner)\n"
    "  ban USER [--reason TEXT] [--by NAME] [--hours N | --days N | --until YYYY-MM-DDTHH:MM:SSZ]\n"
    "                                 ban an account (permanent without a duration)\n"
    "  unban USER                     lift a ban\n"
    "  coins USER +N|-N               correct a coin balance (written to the ledger)\n"
    "  codes add CODE [--coins N] [--score N] [--summer N] [--message TEXT] [--reusable]\n"
    "                 [--until YYYY-MM-DDTHH:MM:SSZ]\n"
    "                                 add or replace a redeem code (once per account unless\n"
    "                                 --reusable)\n"
    "  codes expire|revive|remove CODE\n"
    "  codes list                     print every redeem code\n"
    "  show                           print the current values\n";

}  // namespace kelvaro::server
