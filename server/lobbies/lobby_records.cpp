/*
 * Turns a lobby into the JSON that clients receive: its line in the server list, its full record,
 * and the text of pushed events. Each event builder gathers its own data and hands it to
 * lobby_event, which adds the common envelope and serialises the whole. Nothing is kept between
 * calls and no lock is taken here, so the caller must keep the lobby unchanged while a function
 * reads it.
 */
#include "server/lobbies/lobby_records.h"

#include "server/lobbies/match_runner.h"

namespace kelvaro::server {

namespace {

// When leader() gives null the creator's name stands in, so the "leader" field is a string in
// every case.
std::string leader_name(const Lobby& lobby) {
    const LobbyMember* leader = lobby.leader();
    return leader ? leader->player.username : lobby.created_by;
}

Json member_json(const LobbyMember& member) {
    return {{"username", member.player.username},
            {"ready", member.ready},
            {"rank", member.player.rank}};
}

// What a member's game needs to know of a match the server runs: the field its pixels are in
// and how often states come.
void add_server_match_fields(Json& data) {
    data["width"] = SERVER_MATCH_WIDTH;
    data["height"] = SERVER_MATCH_HEIGHT;
    data["tick_rate"] = SERVER_MATCH_TICK_RATE;
}

}  // namespace

Json server_listing_json(const Lobby& lobby) {
    return {{"id", lobby.id},
            {"name", lobby.name},
            {"current_players", lobby.members.size()},
            {"max_players", lobby.max_players},
            {"private", lobby.is_private},
            {"map", lobby.map},
            {"created_by", lobby.created_by},
            {"leader", leader_name(lobby)}};
}

Json lobby_record_json(const Lobby& lobby) {
    Json members = Json::array();
    for (const auto& member : lobby.members) {
        members.push_back(member_json(member));
    }
    // The id stands both at the top and inside "server", and current_players is the size of the
    // same member list sent below, so the two agree.
    return {{"id", lobby.id},
            {"server",
             {{"id", lobby.id},
              {"name", lobby.name},
              {"map", lobby.map},
              {"created_by", lobby.created_by},
              {"max_players", lobby.max_players},
              {"private", lobby.is_private},
              {"current_players", lobby.members.size()}}},
            {"leader", leader_name(lobby)},
            {"members", std::move(members)}};
}

std::string lobby_event(const std::string& type, std::int64_t server_id, Json data) {
    Json event = Json::object();
    event["type"] = type;
    event["id"] = server_id;
    event["data"] = std::move(data);
    // Compact output, UTF-8 left unescaped. The replace handler puts U+FFFD in place of invalid
    // UTF-8; the default handler would throw, and one bad name would cost the whole event.
    return event.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string lobby_update_event(const Lobby& lobby) {
    return lobby_event("lobby_update", lobby.id, lobby_record_json(lobby));
}

std::string kicked_event(std::int64_t server_id, const std::string& by) {
    return lobby_event("kicked", server_id, {{"server_id", server_id}, {"by", by}});
}

std::string lobby_closed_event(std::int64_t server_id, const std::string& reason) {
    return lobby_event("lobby_closed", server_id, {{"server_id", server_id}, {"reason", reason}});
}

std::string match_start_event(const Lobby& lobby, const std::string& join_ticket) {
    Json data = {{"server_id", lobby.id}, {"map", lobby.map}};
    // Without a match the event carries only server_id and map, with no mode.
    if (lobby.match) {
        data["mode"] = lobby.match->mode;
        if (lobby.match->mode == "peer") {
            data["host"] = lobby.match->host;
            data["port"] = lobby.match->port;
            data["host_username"] = lobby.match->host_username;
            // An empty ticket leaves the field out instead of sending an empty string.
            if (!join_ticket.empty()) {
                data["join_ticket"] = join_ticket;
            }
        }
        if (lobby.match->mode == "backend") {
            add_server_match_fields(data);
            if (!lobby.match->reason.empty()) {
                data["reason"] = lobby.match->reason;
            }
        }
    }
    return lobby_event("match_start", lobby.id, std::move(data));
}

}  // namespace kelvaro::server
