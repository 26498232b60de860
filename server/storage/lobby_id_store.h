#pragma once

#include <cstdint>

#include "server/storage/database.h"

namespace kelvaro::server {

// Hands out server (lobby) ids. Lobbies live in memory only, but their ids come from a counter
// kept in the database, so an id is never given twice, not even across restarts: a client
// still holding a lobby from before a restart meets "Unknown server", not somebody else's.
class LobbyIdStore {
  public:
    explicit LobbyIdStore(Database& db) : db_(db) {}

    // 1, 2, 3, ... over the life of the data folder.
    std::int64_t next();

  private:
    Database& db_;
};

}  // namespace kelvaro::server
