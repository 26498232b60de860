#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/storage/database.h"

namespace kelvaro::server {

// A run that has seen nothing (start, kill report, wave claim) for this long is closed by the
// server: the client never ends a run left through the menu, and a run nobody plays must not
// keep earning.
inline constexpr double GAME_SESSION_IDLE_SECONDS = 30.0 * 60;
// Ended runs are kept this long, and at most this many runs per player (the oldest go first).
inline constexpr double GAME_SESSION_KEPT_SECONDS = 30.0 * 24 * 3600;
inline constexpr std::int64_t GAME_SESSIONS_KEPT_PER_PLAYER = 200;

// One run of a player, from "session_start" to "session_end" (or the server's time-out).
struct GameSessionRow {
    std::int64_t id = 0;
    std::int64_t player_id = 0;
    std::string map;
    double started_at = 0;
    std::optional<double> ended_at;
    std::int64_t kill_coins = 0;  // coins credited for kills during the run
    double last_activity_at = 0;  // the start, the last kill report or wave claim
    bool closed_by_server = false;

    // Still running at `now`: not ended, and not idle past the time-out.
    bool running(double now) const {
        return !ended_at && now - last_activity_at < GAME_SESSION_IDLE_SECONDS;
    }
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

    // The new session's id. `events_json` is the run's map-event record as JSON text. The
    // player's runs beyond GAME_SESSIONS_KEPT_PER_PLAYER are dropped, oldest first.
    std::int64_t start(std::int64_t player_id, const std::string& map,
                       const std::string& events_json, double now);
    // False when the session is not the player's, has already ended or has timed out.
    bool end(std::int64_t session_id, std::int64_t player_id, const SessionFigures& figures,
             double now);
    std::optional<GameSessionRow> find(std::int64_t session_id);
    // The player's most recently started session.
    std::optional<GameSessionRow> latest(std::int64_t player_id);

    // Closes every run idle for GAME_SESSION_IDLE_SECONDS (its end is its last activity plus
    // the time-out); returns how many.
    int close_idle(double now);
    // Drops runs that ended more than GAME_SESSION_KEPT_SECONDS ago, at most `batch` at a
    // time so the database is never held for long; returns how many.
    int prune(double now, int batch = 5000);

  private:
    Database& db_;
};

// Reads the columns of GAME_SESSION_COLUMNS in that order.
GameSessionRow read_game_session(SQLite::Statement& row);
inline constexpr const char* GAME_SESSION_COLUMNS =
    "id, player_id, map, started_at, ended_at, kill_coins, "
    "last_activity_at, closed_by_server";

}  // namespace kelvaro::server
