#pragma once

#include <optional>

#include "platform/json_store.h"

namespace kelvaro {

class Client;
struct SocialState;

inline constexpr double FRIENDS_REFRESH_INTERVAL = 8.0;  // seconds

// Empties the five lists, forgets the last search query and marks the data stale. Safe from
// any thread (the push listener calls it).
void invalidate_friend_caches(SocialState& social);

// Reloads friends, requests and the online list in the background, unless the data is less
// than 8 seconds old (and not forced) or a reload is already under way. Without a login it
// only sets "Login required".
void refresh_friend_data(Client& client, bool force);

// The three replies of one reload put into the caches: an "ok" reply replaces its lists, any
// other leaves them as they are.
void apply_friend_replies(SocialState& social, const std::optional<Json>& friends,
                          const std::optional<Json>& requests, const std::optional<Json>& online);

}  // namespace kelvaro
