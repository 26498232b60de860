#pragma once

#include <functional>
#include <optional>
#include <string>

#include "match/match_state.h"
#include "match/wire_codec.h"
#include "platform/json_store.h"

namespace kelvaro {

// Who a host's connection speaks for. A connection is bound to the first name it joins as
// (or, when joins need no check, the first name it moves as) and speaks for no one else.
struct PeerBinding {
    std::optional<std::string> name;
    // A "join" waits for the backend to confirm the sender is a member of the lobby.
    bool join_pending = false;
};

// What the host knows when it reads a client's message.
struct PeerMessageRules {
    std::string host_name;  // the host's own player; empty when there is none
    // Whether another open connection is bound to (or waiting to join as) this name.
    std::function<bool(const std::string&)> held_elsewhere;
    // Joins are checked with the backend before they count, and inputs count only from a
    // connection whose join was confirmed.
    bool verify_joins = false;
    int width = 900;
    int height = 700;
    double now = 0.0;
};

enum class PeerMessageAction {
    Applied,  // the state changed
    Ignored,  // unknown type, another player's name, a join under a second name...
    Drop,     // a value that cannot be converted: the connection is closed
    Verify    // a join to check with the backend first (`join`), the binding marked pending
};

struct PeerMessageResult {
    PeerMessageAction action = PeerMessageAction::Ignored;
    JoinMessage join;
};

// One message from a client connection ("join", "input"; anything else is ignored).
PeerMessageResult handle_peer_message(MatchState& state, PeerBinding& binding, const Json& message,
                                      const PeerMessageRules& rules);

// A join that counts: the player's entry is created (or reset) at the middle of the field with
// full health, the toast "{name} joined the game" is added and the connection is bound.
void register_join(MatchState& state, PeerBinding& binding, const std::string& name,
                   const JoinMessage& join, const PeerMessageRules& rules);

// The host's own keys, aim and weapon for this tick (its entry, when it has one).
struct HostLocalInput {
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool shoot = false;
    int mouse_x = 0;
    int mouse_y = 0;
    std::string weapon = "Pistol";
};
void apply_host_input(MatchState& state, const std::string& host_name, const HostLocalInput& input);

}  // namespace kelvaro
