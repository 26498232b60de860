#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/lobbies/lobby_book.h"
#include "server/lobbies/match_runner.h"
#include "server/transport/connection_registry.h"

namespace kelvaro::server {

// The server's lobbies, safe to use from every worker: the LobbyBook behind one lock, and the
// pushes each change calls for queued on the members' identified connections before the lock
// is let go, so every member sees one lobby's changes in the order they happened (queueing
// only hands frames to the connections' outboxes; nothing waits on the network).
//
// "lobby_update" pushes are coalesced: a lobby's members get at most one per
// LOBBY_UPDATE_INTERVAL, carrying the lobby as it is when it is sent. The first change after a
// quiet interval goes out at once; later ones wait for the interval's end, when a thread of
// the hall's own sends the latest state. Any other push to a lobby's members ("match_start")
// first sends a waiting update, so no member sees an update older than a start.
class LobbyHall {
  public:
    LobbyHall(LobbyLimits limits, ConnectionRegistry& connections, MatchRunner& runner);
    ~LobbyHall();
    LobbyHall(const LobbyHall&) = delete;
    LobbyHall& operator=(const LobbyHall&) = delete;

    LobbyOutcome create(LobbyBook::NewLobby wanted, const LobbyPlayer& creator, double now);
    LobbyOutcome join(std::int64_t id, const LobbyPlayer& player, bool password_checked,
                      double now);
    LobbyOutcome leave(std::int64_t id, std::int64_t player_id);
    LobbyOutcome kick(std::int64_t id, std::int64_t leader_id, const std::string& target_name);
    LobbyOutcome set_ready(std::int64_t id, std::int64_t player_id, bool ready);
    // A match hosted by the leader's own game at `match.host`:`match.port`.
    LobbyOutcome start_peer(std::int64_t id, std::int64_t player_id, LobbyMatch match);
    // A match run by the server, when the MatchRunner takes it.
    // `reason` says why the server runs a match its leader meant to host (pushed with it).
    LobbyOutcome start_on_server(std::int64_t id, std::int64_t player_id, std::string reason = {});
    // The MatchRunner has booked the lobby's match: back to waiting for a start.
    // A member's game could not reach the peer host: the server runs the match instead.
    LobbyOutcome take_over_peer_match(std::int64_t id, std::int64_t member_id);
    LobbyOutcome end_server_match(std::int64_t id);
    LobbyOutcome check_ticket(std::int64_t id, std::int64_t asker_id, const std::string& username,
                              const std::string& ticket);

    std::optional<Lobby> find(std::int64_t id) const;
    std::vector<Lobby> newest(std::size_t limit) const;
    // Members' names as stored, or null when there is no such lobby.
    std::optional<std::vector<std::string>> member_names(std::int64_t id) const;
    std::size_t size() const;

    // Members without an identified push connection for the grace period leave.
    void sweep_absent(double now);
    // Tells every member that their lobby closes (the server is stopping) and forgets them all.
    void close_all(const std::string& reason);

  private:
    template <typename Change>
    LobbyOutcome apply(Change change);
    using SteadyTime = std::chrono::steady_clock::time_point;
    struct UpdatePace {
        SteadyTime last_sent{};
        bool waiting = false;
    };
    // Both with mutex_ held.
    void deliver(const std::vector<LobbyNotice>& notices);
    void send_update(std::int64_t lobby_id, UpdatePace& pace, SteadyTime now);
    void send_waiting_updates(std::stop_token stop);
    void end_matches_of(const std::vector<std::int64_t>& closed);

    mutable std::mutex mutex_;
    LobbyBook book_;
    ConnectionRegistry& connections_;
    MatchRunner& runner_;
    std::unordered_map<std::int64_t, UpdatePace> update_pace_;  // by lobby id, under mutex_
    std::condition_variable_any update_due_;
    std::uint64_t update_wakes_ = 0;  // under mutex_: a new update waits
    // Last: it stops, and is joined, before the rest goes.
    std::jthread update_sender_;
};

}  // namespace kelvaro::server
