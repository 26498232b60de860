#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// What other subsystems do with their pushed events, grouped by the subsystem that provides
// them. Each is optional; an unset one means the event is ignored. Server-bound events reach
// them only when they concern the joined server. `wire_online` hands them to the listener.

// Provider: the multiplayer subsystem's wiring (not part of this build yet).
struct PushMultiplayerHooks {
    std::function<std::optional<std::int64_t>()> joined_server_id;
    std::function<void(const std::string& type, const Json& frame)>
        lobby_event;  // update, kicked, closed
    std::function<void(const Json& data)> match_start;
    std::function<void(const Json& data)> match_state;
};

// Provider: `wire_social` (social/social_wiring.cpp).
struct PushSocialHooks {
    std::function<void()> invalidate_friend_caches;
};

struct PushHooks {
    PushMultiplayerHooks multiplayer;
    PushSocialHooks social;
};

// Acts on one pushed frame (text as received). Malformed frames are skipped.
void dispatch_push_frame(Client& client, const PushHooks& hooks, const std::string& text);

// The listener: keeps the push connection open, reconnecting every second, identifies it,
// and dispatches every frame until stopped.
void _ws_push_listener(Client& client, const PushHooks& hooks, std::stop_token stop);

}  // namespace kelvaro
