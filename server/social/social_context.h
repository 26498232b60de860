#pragma once

#include <cstdint>
#include <optional>

#include "platform/json_store.h"
#include "server/server_services.h"
#include "server/social/player_summaries.h"
#include "server/storage/friend_store.h"

namespace kelvaro::server {

// The player of the payload's session (throws PayloadError without a valid one).
PlayerBrief session_player(ServerServices& services, const Json& payload);
// `request_id` as a whole number (a number, or digits as text); null when absent, throws
// PayloadError when it is neither.
std::optional<std::int64_t> request_id_field(const Json& payload);
OnlineNames online_names(ServerServices& services);

}  // namespace kelvaro::server
