#pragma once

#include <cstdint>
#include <string>

#include "server/matches/server_match.h"
#include "server/storage/coin_store.h"
#include "server/storage/database.h"
#include "server/storage/game_session_store.h"

namespace kelvaro::server {

// What a server-run match leaves in the database, by the rules single play is held to: each
// member's game session (opened at the start, marked as a server match's), kill coins paid to
// it as the match goes (through the "kills" rule of the coin store), and the final figures
// when the match ends (through "session_end"'s rule). Nothing here trusts a client.
class MatchRecords {
  public:
    MatchRecords(Database& db, GameSessionStore& sessions, CoinStore& coins)
        : db_(db), sessions_(sessions), coins_(coins) {}

    // The new game session's id.
    std::int64_t open_session(std::int64_t player_id, const std::string& map, double now);
    // Pays each member the kill coins the books hold unpaid.
    void pay(const MatchBooks& books, double now);
    // Ends each member's session with the match's figures.
    void close(const MatchBooks& books, double now);
    // The sessions of server matches a previous run of the server left open (it stopped or
    // crashed mid-match) are closed where their last activity was; returns how many. What
    // was paid stays paid.
    int close_unfinished(double now);

  private:
    Database& db_;
    GameSessionStore& sessions_;
    CoinStore& coins_;
};

}  // namespace kelvaro::server
