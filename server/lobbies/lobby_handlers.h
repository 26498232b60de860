#pragma once

#include "server/lobbies/lobby_hall.h"
#include "server/push/push_handlers.h"
#include "server/server_services.h"
#include "server/storage/lobby_id_store.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "get_servers", "get_lobby", "create_server", "join_server", "leave_lobby", "kick_player",
// "set_ready", "start_match" and our own "verify_lobby_member" (a peer host asks whether a
// joiner's name and token belong to a member). Every one but "get_servers" needs the auth
// pair and acts only as its player.
void add_lobby_handlers(RpcDispatcher& dispatcher, ServerServices& services, LobbyHall& hall,
                        LobbyIdStore& ids);

// The members of a lobby for chat lines that name a server.
ServerMembers lobby_members(LobbyHall& hall);

}  // namespace kelvaro::server
