#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::server {

// A player as the lobbies know them: the account's id, its name as stored and its rank.
struct LobbyPlayer {
    std::int64_t id = 0;
    std::string username;
    std::string rank = "player";
};

struct LobbyMember {
    LobbyPlayer player;
    bool ready = false;
    // Server-clock seconds when the member last had an identified push connection (or joined).
    double last_present = 0;
};

// How the lobby's latest match was started: hosted by a member's own game ("peer", with the
// address the members connect to) or run by the server ("backend").
struct LobbyMatch {
    std::string mode;
    std::string host;
    std::uint16_t port = 0;
    std::int64_t host_player_id = 0;
    std::string host_username;
    // Peer matches: each member's join ticket (player id -> ticket), pushed to that member
    // alone with "match_start" and checked by "verify_lobby_member".
    std::map<std::int64_t, std::string> join_tickets;
    // Why the server runs a match its leader meant to host ("host_unreachable"), or empty.
    std::string reason;
};

// One multiplayer server and its lobby. Lives in memory only: a restart starts with none.
struct Lobby {
    std::int64_t id = 0;
    std::string name;
    std::string map = "grass";
    int max_players = 4;  // 0 = unlimited (up to UNLIMITED_LOBBY_CAP)
    bool is_private = false;
    std::string password_hash;  // argon2id; empty for a public server
    std::int64_t creator_id = 0;
    std::string created_by;
    std::int64_t leader_id = 0;
    std::vector<LobbyMember> members;  // in the order they joined
    std::deque<std::int64_t> kicked;   // player ids, oldest first
    std::optional<LobbyMatch> match;

    std::size_t capacity() const;
    bool is_full() const { return members.size() >= capacity(); }
    const LobbyMember* member(std::int64_t player_id) const;
    const LobbyMember* member_named(const std::string& username) const;
    LobbyMember* member(std::int64_t player_id);
    const LobbyMember* leader() const { return member(leader_id); }
    bool was_kicked(std::int64_t player_id) const;
};

}  // namespace kelvaro::server
