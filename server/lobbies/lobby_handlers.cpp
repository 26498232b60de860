#include "server/lobbies/lobby_handlers.h"

#include <chrono>
#include <memory>

#include "server/lobbies/host_reachability.h"
#include "server/lobbies/lobby_entry.h"
#include "server/lobbies/lobby_fields.h"
#include "server/lobbies/lobby_records.h"
#include "server/push_action_limit.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr std::int64_t SERVER_LIST_DEFAULT = 50;

// `msg` is used on success alone; otherwise the reply carries the refusal's own text, which is
// read only when ok() is false.
Json outcome_reply(const LobbyOutcome& outcome, const char* msg) {
    return outcome.ok() ? ok_reply({{"msg", msg}}) : error_reply(*outcome.refusal);
}

// Needs no session, so each lobby goes out as the short listing, which counts the members but
// names only the creator and the leader.
Json get_servers(LobbyHall& hall, const Json& payload) {
    const auto limit = optional_limit(payload, "limit", SERVER_LIST_DEFAULT);
    Json servers = Json::array();
    for (const auto& lobby : hall.newest(static_cast<std::size_t>(limit))) {
        servers.push_back(server_listing_json(lobby));
    }
    return ok_reply({{"data", {{"servers", std::move(servers)}}}});
}

// Anybody logged in may look into a public lobby; a private one only its members.
Json get_lobby(ServerServices& services, LobbyHall& hall, const Json& payload) {
    const LobbyPlayer player = acting_player(services, payload);
    const auto lobby = hall.find(require_server_id(payload, "id"));
    if (!lobby) {
        return error_reply("Unknown server");
    }
    // Membership is judged by player id on the copy that find returned, so somebody leaving at
    // this moment may still get this one reply.
    if (lobby->is_private && !lobby->member(player.id)) {
        return error_reply("This server is private: only its members can see the lobby");
    }
    return ok_reply({{"data", lobby_record_json(*lobby)}});
}

Json leave_lobby(ServerServices& services, LobbyHall& hall, const Json& payload) {
    const LobbyPlayer player = acting_player(services, payload);
    const auto id = require_server_id(payload, "id");
    return paced_push_action(services, player.id, [&] {
        return outcome_reply(hall.leave(id, player.id), "Left the lobby");
    });
}

Json kick_player(ServerServices& services, LobbyHall& hall, const Json& payload) {
    const LobbyPlayer player = acting_player(services, payload);
    require_acting_as(payload, "requestor", player);
    const auto id = require_server_id(payload, "id");
    const std::string target = require_text(payload, "target", 64);
    return paced_push_action(services, player.id, [&] {
        return outcome_reply(hall.kick(id, player.id, target), "Player kicked");
    });
}

Json set_ready(ServerServices& services, LobbyHall& hall, const Json& payload) {
    const LobbyPlayer player = acting_player(services, payload);
    const auto id = require_server_id(payload, "id");
    const bool ready = require_flag(payload, "ready");
    return paced_push_action(services, player.id, [&] {
        return outcome_reply(hall.set_ready(id, player.id, ready), ready ? "Ready" : "Not ready");
    });
}

// How long the server waits for a would-be peer host to accept a connection.
constexpr std::chrono::milliseconds PEER_HOST_CHECK{1500};
constexpr const char* HOST_UNREACHABLE = "Host unreachable - the server is running this match";

// With `host` and `port` the leader's own game hosts the match; without them the server
// would run it, which its MatchRunner may refuse.
Json start_match(ServerServices& services, LobbyHall& hall, const RpcContext& context,
                 const Json& payload) {
    const LobbyPlayer player = acting_player(services, payload);
    require_acting_as(payload, "requestor", player);
    const auto id = require_server_id(payload, "id");
    auto peer = optional_peer_host(payload, context.peer_address);
    return paced_push_action(services, player.id, [&] {
        // The members go to the leader's game only when it can be reached from here, at the
        // address its own connection comes from: a host behind NAT would leave them with
        // nobody to play with, so the server runs the match instead.
        if (peer && !host_accepts_connections(context.peer_address, peer->port, PEER_HOST_CHECK)) {
            const auto outcome = hall.start_on_server(id, player.id, "host_unreachable");
            return outcome.ok() ? ok_reply({{"msg", HOST_UNREACHABLE},
                                            {"mode", "backend"},
                                            {"reason", "host_unreachable"}})
                                : error_reply(*outcome.refusal);
        }
        if (peer) {
            peer->host_username = player.username;
            const auto outcome = hall.start_peer(id, player.id, std::move(*peer));
            return outcome.ok() ? ok_reply({{"msg", "Match started"}, {"mode", "peer"}})
                                : error_reply(*outcome.refusal);
        }
        const auto outcome = hall.start_on_server(id, player.id);
        return outcome.ok() ? ok_reply({{"msg", "Match started"}, {"mode", "backend"}})
                            : error_reply(*outcome.refusal);
    });
}

// A member's game tried the peer host as often as it tries and could not connect: the server
// runs the lobby's match instead, and every member (the host too) is sent into it.
Json peer_connect_failed(ServerServices& services, LobbyHall& hall, const Json& payload) {
    const LobbyPlayer player = acting_player(services, payload);
    const auto id = require_server_id(payload, "server_id");
    return paced_push_action(services, player.id, [&] {
        const auto outcome = hall.take_over_peer_match(id, player.id);
        return outcome.ok() ? ok_reply({{"msg", HOST_UNREACHABLE},
                                        {"mode", "backend"},
                                        {"reason", "host_unreachable"}})
                            : error_reply(*outcome.refusal);
    });
}

// A peer host asks whether the name and token a joiner sent it in "join" belong to a member of
// its lobby. The token is the member's join ticket for this match (pushed to that member alone
// with "match_start"), never a session token: a host learns nothing it could act as anyone
// with. Only the lobby's leader, or the host of its peer match, may ask.
Json verify_lobby_member(ServerServices& services, LobbyHall& hall, const Json& payload) {
    const LobbyPlayer asker = acting_player(services, payload);
    const auto id = require_server_id(payload, "server_id");
    const std::string name = require_text(payload, "member_username", 64);
    const std::string ticket = require_text(payload, "member_token", 128);
    const auto outcome = hall.check_ticket(id, asker.id, name, ticket);
    if (!outcome.ok()) {
        return error_reply(*outcome.refusal);
    }
    // Both dereferences rest on check_ticket: when it is ok, it must return the lobby with a
    // member found under this name. The reply then gives the name as stored, not as the asker
    // spelled it.
    const LobbyMember& member = *outcome.lobby->member_named(name);
    return ok_reply({{"server_id", id},
                     {"member",
                      {{"username", member.player.username},
                       {"rank", member.player.rank},
                       {"ready", member.ready}}}});
}

}  // namespace

void add_lobby_handlers(RpcDispatcher& dispatcher, ServerServices& services, LobbyHall& hall,
                        LobbyIdStore& ids) {
    auto limits = std::make_shared<LobbyEntryLimits>();
    auto& s = services;
    auto& h = hall;
    dispatcher.add("get_servers",
                   [&h](const RpcContext&, const Json& p) { return get_servers(h, p); });
    dispatcher.add("get_lobby",
                   [&s, &h](const RpcContext&, const Json& p) { return get_lobby(s, h, p); });
    dispatcher.add("create_server", [&s, &h, &ids, limits](const RpcContext&, const Json& p) {
        return create_server(s, h, ids, *limits, p);
    });
    dispatcher.add("join_server", [&s, &h, limits](const RpcContext& context, const Json& p) {
        return join_server(s, h, *limits, context, p);
    });
    dispatcher.add("leave_lobby",
                   [&s, &h](const RpcContext&, const Json& p) { return leave_lobby(s, h, p); });
    dispatcher.add("kick_player",
                   [&s, &h](const RpcContext&, const Json& p) { return kick_player(s, h, p); });
    dispatcher.add("set_ready",
                   [&s, &h](const RpcContext&, const Json& p) { return set_ready(s, h, p); });
    dispatcher.add("peer_connect_failed", [&s, &h](const RpcContext&, const Json& p) {
        return peer_connect_failed(s, h, p);
    });
    dispatcher.add("start_match", [&s, &h](const RpcContext& context, const Json& p) {
        return start_match(s, h, context, p);
    });
    dispatcher.add("verify_lobby_member", [&s, &h](const RpcContext&, const Json& p) {
        return verify_lobby_member(s, h, p);
    });
}

// The returned function keeps a reference to the hall, which must outlive it.
ServerMembers lobby_members(LobbyHall& hall) {
    return [&hall](const Json& server_id) -> std::optional<std::vector<std::string>> {
        // Wrapped as a payload so that ids follow the same rule as in requests: 12 and "12" both
        // mean lobby 12, while null, 0 and "abc" throw.
        const Json payload = {{"id", server_id}};
        try {
            return hall.member_names(require_server_id(payload, "id"));
        } catch (const PayloadError&) {
            // A malformed id gives the same answer as an unknown lobby, so the caller has one case
            // to handle and no PayloadError.
            return std::nullopt;
        }
    };
}

}  // namespace kelvaro::server
