#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/storage/database.h"

namespace kelvaro::server {

// One run of a player, from "session_start" to "session_end".
struct GameSessionRow {
    std::int64_t id = 0;
    std::int64_t player_id = 0;
    std::string map;
    double started_at = 0;
    std::optional<double> ended_at;
    std::int64_t kill_coins = 0;  // coins credited for kills during the run
};

struct SessionFigures {
    std::int64_t final_score = 0;
    std::int64_t final_level = 1;
    std::int64_t enemies_killed = 0;
    std::int64_t powerups_collected = 0;
};

class GameSessionStore {
  public:
    explicit GameSessionStore(Database& db) : db_(db) {}

    // The new session's id. `events_json` is the run's map-event record as JSON text.
    std::int64_t start(std::int64_t player_id, const std::string& map,
                       const std::string& events_json, double now);
    // False when the session is not the player's or has already ended.
    bool end(std::int64_t session_id, std::int64_t player_id, const SessionFigures& figures,
             double now);
    std::optional<GameSessionRow> find(std::int64_t session_id);
    // The player's most recently started session.
    std::optional<GameSessionRow> latest(std::int64_t player_id);

  private:
    Database& db_;
};

// Reads the columns id, player_id, map, started_at, ended_at, kill_coins in that order.
GameSessionRow read_game_session(SQLite::Statement& row);
inline constexpr const char* GAME_SESSION_COLUMNS =
    "id, player_id, map, started_at, ended_at, kill_coins";

}  // namespace kelvaro::server
