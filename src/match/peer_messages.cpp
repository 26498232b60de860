/*
 * Turns client messages and the host's own keys into changes of MatchState. The PeerBinding of a
 * connection decides which player it may speak for, and messages under another name are ignored.
 * When joins are verified, on_join() only marks the binding pending and returns Verify; the join
 * takes effect when register_join() is called. Inputs overwrite the stored keys, aim and weapon,
 * which the next tick works from.
 */
#include "match/peer_messages.h"

namespace kelvaro {

namespace {

// An empty host name reserves nothing, and `held_elsewhere` is tested first because calling an
// empty std::function throws.
bool name_taken(const std::string& name, const PeerMessageRules& rules) {
    return (!rules.host_name.empty() && name == rules.host_name) ||
           (rules.held_elsewhere && rules.held_elsewhere(name));
}

MatchPlayer fresh_player(const PeerMessageRules& rules) {
    MatchPlayer player;
    const auto [x, y] = match_start_position(rules.width, rules.height);
    player.x = x;
    player.y = y;
    return player;
}

PeerMessageResult on_join(MatchState& state, PeerBinding& binding, const Json& message,
                          const PeerMessageRules& rules) {
    // A repeated join during the check is ignored, so one connection has one check under way.
    if (binding.join_pending) {
        return {};
    }
    JoinMessage join = decode_join(message);
    // With two players in the roster, a join without a name becomes "player3".
    const std::string name =
        join.username.value_or("player" + std::to_string(state.players.size() + 1));
    if (binding.name && *binding.name != name) {
        return {};  // a connection plays one player
    }
    if (!binding.name && name_taken(name, rules)) {
        return {};
    }
    // A connection already bound skips the check, so joining again under its own name goes
    // straight to register_join() and resets its player.
    if (rules.verify_joins && !binding.name) {
        if (!join.username || join.token.empty()) {
            return {PeerMessageAction::Drop, {}};  // nothing the backend could confirm
        }
        // The name stays unset here, so on_input() refuses this connection until the join is
        // registered.
        binding.join_pending = true;
        return {PeerMessageAction::Verify, std::move(join)};
    }
    register_join(state, binding, name, join, rules);
    return {PeerMessageAction::Applied, {}};
}

PeerMessageResult on_input(MatchState& state, PeerBinding& binding, const Json& message,
                           const PeerMessageRules& rules) {
    const InputDecode decode = decode_input(message, rules.width / 2, rules.height / 2);
    if (decode.reading == InputReading::Malformed) {
        return {PeerMessageAction::Drop, {}};
    }
    if (decode.reading == InputReading::NoName) {
        return {};
    }
    const InputMessage& input = decode.input;
    // The whole || expression is the unbound case: a first input may claim a name only if joins
    // are not verified and the name is free.
    if (binding.name ? *binding.name != input.username
                     : rules.verify_joins || name_taken(input.username, rules)) {
        return {};
    }
    binding.name = input.username;
    MatchPlayer* player = state.players.find(input.username);
    // A player who moves without having joined gets a default entry at the start position, with no
    // toast.
    if (player == nullptr) {
        player = &state.players.put(input.username, fresh_player(rules));
    }
    // Position and health are not read from the message; they stay the host's to decide.
    player->left = input.left;
    player->right = input.right;
    player->up = input.up;
    player->down = input.down;
    player->shoot = input.shoot;
    player->mouse_x = input.mx;
    player->mouse_y = input.my;
    player->weapon = input.weapon;
    return {PeerMessageAction::Applied, {}};
}

}  // namespace

PeerMessageResult handle_peer_message(MatchState& state, PeerBinding& binding, const Json& message,
                                      const PeerMessageRules& rules) {
    const std::string type = wire_type(message);
    if (type == "join") {
        return on_join(state, binding, message, rules);
    }
    if (type == "input") {
        return on_input(state, binding, message, rules);
    }
    return {};
}

void register_join(MatchState& state, PeerBinding& binding, const std::string& name,
                   const JoinMessage& join, const PeerMessageRules& rules) {
    MatchPlayer player = fresh_player(rules);
    player.color = join.color.value_or("blue");
    player.rank = join.rank.value_or("player");
    player.weapon = join.weapon.value_or("Pistol");
    // The first aim in a 900 x 700 window is (450, 580), until an input replaces it.
    player.mouse_x = rules.width / 2;
    player.mouse_y = rules.height - 120;
    state.players.put(name, std::move(player));
    state.notify(name + " joined the game", Rgb{100, 255, 100}, rules.now);
    binding.name = name;
    binding.join_pending = false;
}

void apply_host_input(MatchState& state, const std::string& host_name,
                      const HostLocalInput& input) {
    // Unlike on_input(), this creates no entry: a host without a player in the roster changes
    // nothing.
    MatchPlayer* player = host_name.empty() ? nullptr : state.players.find(host_name);
    if (player == nullptr) {
        return;
    }
    player->left = input.left;
    player->right = input.right;
    player->up = input.up;
    player->down = input.down;
    player->shoot = input.shoot;
    player->mouse_x = input.mouse_x;
    player->mouse_y = input.mouse_y;
    player->weapon = input.weapon;
}

}  // namespace kelvaro
