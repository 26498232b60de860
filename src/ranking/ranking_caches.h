#pragma once

#include <string>
#include <vector>

#include "platform/json_store.h"
#include "services/leaderboard_rules.h"
#include "services/poll_rules.h"

namespace kelvaro {

class Client;

// The leaderboard for drawing; never waits. Nothing cached: starts the first load (when the
// backend is available and none runs) and gives an empty list. Cached: with `force_refresh`,
// starts a refresh once LEADERBOARD_REFRESH_INTERVAL has passed since the last successful
// load. The loads send "get_leaderboard" with `limit` 15.
std::vector<LeaderboardRow> fetch_leaderboard_data(Client& client, bool force_refresh);

// Entering the Leaderboard screen: nothing cached, no load running.
void clear_leaderboard_cache(Client& client);

// The polls for drawing, like the leaderboard (GET "/polls", every 15 s with
// `force_refresh`). A failed first load leaves the cache empty, so the next call tries again.
std::vector<Poll> fetch_polls_data(Client& client, bool force_refresh);

void invalidate_polls_cache(Client& client);

// Starts a vote in the background; false (with `polls_message` set, or unchanged while a vote
// on the poll runs) when it cannot start.
bool vote_on_poll(Client& client, const Json& poll_id, const Json& option_id);

}  // namespace kelvaro
