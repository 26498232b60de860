#pragma once

#include <cstdint>

namespace kelvaro::server {

inline constexpr std::int64_t MAX_FRIENDS = 200;
inline constexpr std::int64_t MAX_OUTGOING_REQUESTS = 50;
// Each of the incoming and outgoing lists of "get_friend_requests".
inline constexpr int REQUEST_LIST_MAX = 100;
inline constexpr int ONLINE_LIST_MAX = 100;
inline constexpr std::int64_t SEARCH_DEFAULT_LIMIT = 10;
inline constexpr std::int64_t SEARCH_MAX_LIMIT = 25;
inline constexpr std::size_t SEARCH_QUERY_MAX = 32;

}  // namespace kelvaro::server
