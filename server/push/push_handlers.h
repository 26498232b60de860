#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/server_services.h"
#include "server/transport/http_router.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

inline constexpr std::size_t CHAT_MESSAGE_MAX = 200;

// The members (usernames) of a multiplayer server, or null when there is no such server.
// Lobbies plug in here; without them a chat line that names a server is refused.
using ServerMembers = std::function<std::optional<std::vector<std::string>>(const Json& server_id)>;

// "identify" (binds the push connection it arrives on to the account of a valid session) and
// "chat_message" (cleaned by clean_chat_text, limited per player and per caller address, then
// pushed to every identified connection, or to a server's members).
void add_push_handlers(RpcDispatcher& dispatcher, ServerServices& services,
                       ServerMembers members = {});

}  // namespace kelvaro::server
