#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/database.h"

namespace kelvaro::server {

// A change the operator tool made in another process that a running server must act on
// (a ban pushes "banned" to the player's connections).
struct OperatorEvent {
    std::int64_t id = 0;
    std::string kind;  // "ban"
    std::string username;
};

// Game events are kept this long, and at most this many per player (the oldest go first).
inline constexpr double GAME_EVENTS_KEPT_SECONDS = 30.0 * 24 * 3600;
inline constexpr std::int64_t GAME_EVENTS_KEPT_PER_PLAYER = 1000;
// The running server reads an operator note within a second; older ones are history.
inline constexpr double OPERATOR_EVENTS_KEPT_SECONDS = 30.0 * 24 * 3600;

// The game events clients report and the operator's change notes.
class EventLogStore {
  public:
    explicit EventLogStore(Database& db) : db_(db) {}

    // Records the event and drops the player's events beyond GAME_EVENTS_KEPT_PER_PLAYER.
    void record_game_event(std::int64_t player_id, const std::string& event,
                           const std::string& message, double now);
    std::int64_t game_event_count(std::int64_t player_id);
    // Drops game events and operator notes past their age, at most `batch` of each at a time
    // so the database is never held for long; returns how many went.
    int prune(double now, int batch = 5000);

    void record_operator_event(const std::string& kind, const std::string& username, double now);
    std::int64_t last_operator_event_id();
    // Events after `id`, oldest first, at most `limit`.
    std::vector<OperatorEvent> operator_events_after(std::int64_t id, int limit);

  private:
    Database& db_;
};

}  // namespace kelvaro::server
