#pragma once

#include <string>

#include "platform/json_store.h"
#include "server/storage/player_store.h"

namespace kelvaro::server {

// One pushed event frame: {"type": ..., "data": {...}}.
std::string push_event(const std::string& type, Json data);

// "banned" for the player: `username`, `reason`, `admin`, `expires` (UTC text, or null for
// a permanent ban).
std::string banned_event(const PlayerRow& player);

}  // namespace kelvaro::server
