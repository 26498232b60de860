#pragma once

#include <cstddef>
#include <string>

#include "server/server_services.h"

namespace kelvaro::server {

// Tells the player's open push connections the rank the account has now ("rank_changed",
// ours), so a running game takes a promotion or a demotion without a new login. Returns the
// number of connections told.
std::size_t notify_rank(ServerServices& services, const std::string& username);

}  // namespace kelvaro::server
