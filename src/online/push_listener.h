#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "core/main_thread_inbox.h"
#include "platform/json_store.h"

namespace kelvaro {

class Client;

// What other subsystems do with their pushed events, one interface per subsystem. A port left
// empty means its events are ignored. Server-bound events reach them only when they concern
// the joined server. `wire_online` hands them to the listener.

// Lobby and match events. Implemented by `MultiplayerModule` (multiplayer/multiplayer_wiring.cpp).
class LobbyPushPort {
  public:
    virtual ~LobbyPushPort() = default;
    virtual std::optional<std::int64_t> joined_server_id() const = 0;
    virtual void lobby_event(const std::string& type,
                             const Json& frame) = 0;  // update, kicked, closed
    virtual void match_start(const Json& data) = 0;
    virtual void match_state(const Json& data) = 0;
};

// Friend events. Implemented by `FriendsModule` (social/social_wiring.cpp).
class FriendsPushPort {
  public:
    virtual ~FriendsPushPort() = default;
    virtual void invalidate_friend_caches() = 0;
};

struct PushPorts {
    std::shared_ptr<LobbyPushPort> lobby;
    std::shared_ptr<FriendsPushPort> friends;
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
void apply_push_event(Client& client, const PushPorts& hooks, const PushEventArrived& event);

// What the listener posts its events to: it acts on each through `apply_push_event`.
std::shared_ptr<InboxReceiver<PushEventArrived>> make_push_event_applier(Client& client,
                                                                         PushPorts hooks);

// Reads and acts on one pushed frame at once, on the calling (main) thread.
void dispatch_push_frame(Client& client, const PushPorts& hooks, const std::string& text);

// The listener: keeps the push connection open, reconnecting every second, identifies it,
// and posts every event to the main-thread inbox until stopped.
void _ws_push_listener(Client& client, const PushPorts& hooks, std::stop_token stop);

}  // namespace kelvaro
