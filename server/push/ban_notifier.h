#pragma once

#include <cstddef>
#include <string>

#include "server/server_services.h"

namespace kelvaro::server {

// Tells a freshly banned player's open push connections: each gets "banned" and is no longer
// identified. Returns the number of connections told; 0 when the player is not banned (an
// unban or an expired ban in the meantime) or not connected.
std::size_t notify_ban(ServerServices& services, const std::string& username);

}  // namespace kelvaro::server
