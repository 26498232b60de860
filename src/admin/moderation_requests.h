#pragma once

#include <cstdint>
#include <string>

namespace kelvaro {

class Client;

// The moderation requests of the command line. `username` is the acting staff member; each
// request carries that member's session token from the login record, so the backend acts as
// that member and checks its rank. Each writes its own console line and returns whether the
// backend answered "ok"; none throws. They block up to 5 s.
bool ban_player_api(Client& client, const std::string& username, const std::string& target,
                    const std::string& reason);
bool unban_player_api(Client& client, const std::string& username, const std::string& target);
bool set_rank_api(Client& client, const std::string& username, const std::string& target,
                  const std::string& rank);
// "player_update" with the acting member's auth pair, `target` and `level`.
bool set_level_api(Client& client, const std::string& username, const std::string& target,
                   std::int64_t level);

}  // namespace kelvaro
