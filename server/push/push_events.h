#pragma once

#include <string>

#include "platform/json_store.h"
#include "server/storage/player_store.h"

namespace kelvaro::server {

// One pushed event frame: {"type": ..., "data": {...}}.
std::string push_event(const std::string& type, Json data);

// "banned" for the player: `username`, `reason`, `admin`, `expires` (UTC text, or null for
// a permanent ban).
// `username` is `shown_name` when given: the name as that connection's client wrote it.
std::string banned_event(const PlayerRow& player, const std::string& shown_name = "");

// "rank_changed" (ours) for the player: `username` (as for "banned") and the new `rank`.
std::string rank_changed_event(const PlayerRow& player, const std::string& shown_name = "");

}  // namespace kelvaro::server
