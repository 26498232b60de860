#pragma once

#include <string>

#include "platform/json_store.h"
#include "server/storage/player_store.h"

namespace kelvaro::server {

// The account record returned by a login, with the new session token.
Json player_record_json(const PlayerRow& player, const std::string& token);
// What anybody may see of a player.
Json public_player_json(const PlayerRow& player);
// null for a permanent ban, else the expiry as UTC ISO 8601 text.
Json ban_expiry_json(const PlayerRow& player);

}  // namespace kelvaro::server
