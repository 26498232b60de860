#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// Writes the progress into settings/account.json and mirrors the account part to the
// backend ("player_update", on the calling thread) when somebody is logged in with a token.
void save_progress(Client& client);
// The `progress` record of the file.
Json progress_record(const Client& client);

// "session_start" for a run; the new id (taken only from an "ok" reply), nothing when no
// session is wanted. Throws on failure.
std::optional<std::string> start_game_session(Client& client, const std::string& map,
                                              const Json& events);
// "session_end" with the run's figures (enemies killed = score / 10). False when nothing was
// sent (offline, logged out, no token): the run's session id is then kept.
bool end_game_session(Client& client, const std::string& session_id, std::int64_t score, int level);

// The backend may be used for this player: enabled, reachable, logged in with a token.
bool online_session_usable(const Client& client);

}  // namespace kelvaro
