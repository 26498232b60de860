#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/lobbies/lobby.h"
#include "server/lobbies/lobby_limits.h"

namespace kelvaro::server {

// A frame to push to every identified connection of the players in `recipients`, about lobby
// `lobby_id`. A "lobby_update" (`update`) only tells the members the lobby's latest state, so
// the hall may send a later one in its place (LobbyHall: at most one per lobby per interval).
struct LobbyNotice {
    std::vector<std::int64_t> recipients;
    std::string frame;
    std::int64_t lobby_id = 0;
    bool update = false;
};

// What one change did: refused (with the text shown to the player), or done, with the pushes
// it calls for and the lobby as it is now (none when it closed).
struct LobbyOutcome {
    std::optional<std::string> refusal;
    std::vector<LobbyNotice> notices;
    std::optional<Lobby> lobby;

    bool ok() const { return !refusal; }
    static LobbyOutcome refused(std::string why) { return {std::move(why), {}, std::nullopt}; }
};

// Every open lobby and who is in which, with the lobby rules: one lobby per player (joining
// or creating another leaves the old one), a full lobby takes nobody, a kicked player does
// not come back, only the leader kicks and starts, leadership passes to the longest-standing
// member when the leader leaves, and an empty lobby closes. Pure state, no lock: LobbyHall
// guards it.
class LobbyBook {
  public:
    explicit LobbyBook(LobbyLimits limits) : limits_(limits) {}

    // A checked creation request; `password_hash` empty for a public server.
    struct NewLobby {
        std::int64_t id = 0;
        std::string name;
        std::string map;
        int max_players = 4;
        std::string password_hash;
    };
    // `online_players`: identified players now, which the server-wide cap grows with.
    LobbyOutcome create(NewLobby wanted, const LobbyPlayer& creator, double now,
                        std::size_t online_players = 0);
    // `password_checked`: the caller verified the private server's password.
    LobbyOutcome join(std::int64_t id, const LobbyPlayer& player, bool password_checked,
                      double now);
    LobbyOutcome leave(std::int64_t id, std::int64_t player_id);
    LobbyOutcome kick(std::int64_t id, std::int64_t leader_id, const std::string& target_name);
    LobbyOutcome set_ready(std::int64_t id, std::int64_t player_id, bool ready);
    // Whether `player_id` may start the lobby's match (the lobby itself when so).
    LobbyOutcome check_start(std::int64_t id, std::int64_t player_id) const;
    // Records the match and pushes "match_start" to every member (a peer match's event carries
    // the member's own join ticket, from `match.join_tickets`).
    LobbyOutcome start(std::int64_t id, std::int64_t player_id, LobbyMatch match);
    // Whether a member reporting that his game could not reach the peer host may hand the
    // lobby's peer match to the server (the lobby itself when so).
    LobbyOutcome check_take_over(std::int64_t id, std::int64_t member_id) const;
    // The server runs the match instead (`match` in "backend" mode): "match_start" to every
    // member, the host included, whose game stops hosting.
    LobbyOutcome take_over(std::int64_t id, std::int64_t member_id, LobbyMatch match);
    // The lobby's server-run match has ended: the lobby waits for its next start again (its
    // members get the lobby). Nothing happens when the lobby has gone or runs no such match.
    LobbyOutcome end_server_match(std::int64_t id);
    // Whether `username` is a member whose join ticket for the lobby's peer match is `ticket`,
    // asked by the lobby's leader or its peer match's host.
    LobbyOutcome check_ticket(std::int64_t id, std::int64_t asker_id, const std::string& username,
                              const std::string& ticket) const;
    // Members whose player has no identified push connection (not in `online`, names as
    // stored, sorted) and has had none for the grace period leave their lobby.
    std::vector<LobbyNotice> sweep_absent(const std::vector<std::string>& online, double now);
    // Closes every lobby, telling its members why.
    std::vector<LobbyNotice> close_all(const std::string& reason);

    const Lobby* find(std::int64_t id) const;
    // The newest first.
    std::vector<Lobby> newest(std::size_t limit) const;
    std::optional<std::int64_t> lobby_of(std::int64_t player_id) const;
    std::size_t size() const { return lobbies_.size(); }
    // The ids of the lobbies that closed since the last call.
    std::vector<std::int64_t> take_closed() { return std::exchange(closed_, {}); }

  private:
    // Takes the member out: leadership passes, an empty lobby closes. The remaining members
    // get the new lobby; the one taken out hears of a close only when `tell_leaver` (not when
    // it was the player's own doing).
    void remove_member(std::int64_t id, std::int64_t player_id, std::vector<LobbyNotice>& notices,
                       bool tell_leaver);
    std::size_t open_lobbies_of(const LobbyPlayer& creator) const;
    bool closes_when_left(std::int64_t player_id) const;
    void add_member(Lobby& lobby, const LobbyPlayer& player, double now);
    LobbyOutcome changed(const Lobby& lobby, std::vector<LobbyNotice> notices = {}) const;

    LobbyLimits limits_;
    std::map<std::int64_t, Lobby> lobbies_;
    std::unordered_map<std::int64_t, std::int64_t> lobby_of_;  // player id -> lobby id
    std::vector<std::int64_t> closed_;
};

// Why `player_id` may not join `lobby` whatever the password (kicked from it, or it is
// full); null when nothing but a private server's password stands in the way.
std::optional<std::string> join_refusal(const Lobby& lobby, std::int64_t player_id);

// Every member's player id.
std::vector<std::int64_t> member_ids(const Lobby& lobby);

}  // namespace kelvaro::server
