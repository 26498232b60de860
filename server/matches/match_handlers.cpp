/*
 * Connects match input requests to the match runner, and the runner back to the lobbies. A
 * "match_input" request is resolved to a server id and a player, its payload is turned into
 * controls, and the runner's verdict becomes the reply. In the other direction, the hooks let the
 * runner ask who is still present and tell the hall that a match has ended. The handler and the
 * hooks hold references, so the objects passed in must outlive them.
 */
#include "server/matches/match_handlers.h"

#include "server/accounts/session_check.h"
#include "server/lobbies/lobby_fields.h"
#include "server/lobbies/lobby_rules.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

// The player an input speaks for: the one its connection is identified as (a `username`
// naming anybody else is not believed), else the one its auth pair belongs to.
std::optional<std::int64_t> input_sender(ServerServices& services, const RpcContext& context,
                                         const Json& payload) {
    // An identified connection settles the sender by itself; the payload's auth pair is then not
    // looked at.
    if (const auto identity = services.connections.identity(context.connection_id)) {
        const std::string claimed = optional_text(payload, "username", 64);
        // The name is optional and letter case does not matter: on a connection identified as
        // "Fox", no name or "fox" passes, while "wolf" gets the error reply.
        if (!claimed.empty() && !same_player_name(claimed, identity->username)) {
            return std::nullopt;
        }
        return identity->player_id;
    }
    return require_session(services, payload);
}

Json match_input(ServerServices& services, ServerMatchRunner& runner, const RpcContext& context,
                 const Json& payload) {
    const auto server_id = require_server_id(payload, "server_id");
    const auto sender = input_sender(services, context, payload);
    if (!sender) {
        return error_reply("This connection speaks for another player");
    }
    // There is no default case, so a compiler that checks switches over enums can point out a
    // verdict added later without a reply.
    switch (runner.take_input(server_id, *sender, read_match_input(payload),
                              services.clock.epoch_seconds())) {
        case InputVerdict::Taken:
            return ok_reply();
        case InputVerdict::NotAMember:
            return error_reply("You are not playing in this server's match");
        case InputVerdict::TooFast:
            return error_reply("Too many inputs; some are dropped");
        case InputVerdict::Over:
            // Leaves the switch for the reply below, which also gives the function a return value
            // on every path.
            break;
    }
    return error_reply("The match is over");
}

}  // namespace

void add_match_handlers(RpcDispatcher& dispatcher, ServerServices& services,
                        ServerMatchRunner& runner) {
    dispatcher.add("match_input", [&services, &runner](const RpcContext& context, const Json& p) {
        return match_input(services, runner, context, p);
    });
}

MatchRunnerHooks lobby_match_hooks(LobbyHall& hall, ConnectionRegistry& connections) {
    MatchRunnerHooks hooks;
    hooks.presence = [&hall, &connections](std::int64_t server_id,
                                           const std::vector<std::int64_t>& player_ids) {
        const auto lobby = hall.find(server_id);
        std::vector<MemberPresence> presence;
        if (!lobby) {
            // The result is empty here, not one entry per id, so a caller must check its size
            // before pairing it with the ids.
            return presence;  // its close ends the match
        }
        presence.reserve(player_ids.size());
        // Entries are added in the order of player_ids, which is how a caller tells whose presence
        // is whose.
        for (const std::int64_t id : player_ids) {
            // Membership comes first: a player who left the lobby but is still online counts as
            // Left, not Present.
            if (!lobby->member(id)) {
                presence.push_back(MemberPresence::Left);
            } else {
                presence.push_back(connections.is_online(id) ? MemberPresence::Present
                                                             : MemberPresence::Offline);
            }
        }
        return presence;
    };
    hooks.match_ended = [&hall](std::int64_t server_id) { hall.end_server_match(server_id); };
    return hooks;
}

}  // namespace kelvaro::server
