#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// What other subsystems (lobby, matches, friends) do with their events. Each is optional;
// an unset one means the event is ignored. Server-bound events reach them only when they
// concern the joined server.
struct PushHooks {
    std::function<std::optional<std::int64_t>()> joined_server_id;
    std::function<void(const std::string& type, const Json& frame)>
        lobby_event;  // update, kicked, closed
    std::function<void(const Json& data)> match_start;
    std::function<void(const Json& data)> match_state;
    std::function<void()> invalidate_friend_caches;
};

// Acts on one pushed frame (text as received). Malformed frames are skipped.
void dispatch_push_frame(Client& client, const PushHooks& hooks, const std::string& text);

// The listener: keeps the push connection open, reconnecting every second, identifies it,
// and dispatches every frame until stopped.
void _ws_push_listener(Client& client, const PushHooks& hooks, std::stop_token stop);

}  // namespace kelvaro
