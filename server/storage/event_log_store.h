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

// The game events clients report and the operator's change notes.
class EventLogStore {
  public:
    explicit EventLogStore(Database& db) : db_(db) {}

    void record_game_event(std::int64_t player_id, const std::string& event,
                           const std::string& message, double now);
    std::int64_t game_event_count(std::int64_t player_id);

    void record_operator_event(const std::string& kind, const std::string& username, double now);
    std::int64_t last_operator_event_id();
    // Events after `id`, oldest first, at most `limit`.
    std::vector<OperatorEvent> operator_events_after(std::int64_t id, int limit);

  private:
    Database& db_;
};

}  // namespace kelvaro::server
