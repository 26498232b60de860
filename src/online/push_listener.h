#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "core/main_thread_inbox.h"
#include "platform/json_store.h"

namespace kelvaro {

class Client;

// What other subsystems do with their pushed events, grouped by the subsystem that provides
// them. Each is optional; an unset one means the event is ignored. Server-bound events reach
// them only when they concern the joined server. `wire_online` hands them to the listener.

// Provider: `wire_multiplayer` (multiplayer/multiplayer_wiring.cpp).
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

// One pushed event as the listener's thread read it: the frame, its `type` and its `data`
// (an empty object when absent or not an object).
struct PushEventArrived {
    std::string type;
    Json frame;
    Json data;
};

// The event of a pushed frame (text as received); nothing for a malformed frame.
std::optional<PushEventArrived> read_push_frame(const std::string& text);

// Acts on one pushed event; main thread only (the listener posts its events to the inbox).
void apply_push_event(Client& client, const PushHooks& hooks, const PushEventArrived& event);

// What the listener posts its events to: it acts on each through `apply_push_event`.
std::shared_ptr<InboxReceiver<PushEventArrived>> make_push_event_applier(Client& client,
                                                                         PushHooks hooks);

// Reads and acts on one pushed frame at once, on the calling (main) thread.
void dispatch_push_frame(Client& client, const PushHooks& hooks, const std::string& text);

// The listener: keeps the push connection open, reconnecting every second, identifies it,
// and posts every event to the main-thread inbox until stopped.
void _ws_push_listener(Client& client, const PushHooks& hooks, std::stop_token stop);

}  // namespace kelvaro
