#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/database.h"

namespace kelvaro::server {

// What the friend lists show of one account.
struct PlayerBrief {
    std::int64_t id = 0;
    std::string username;
    std::int64_t level = 1;
    std::int64_t score = 0;
    std::string rank = "player";
};

// One pending friend request, with both names as stored.
struct FriendRequestRow {
    std::int64_t id = 0;
    std::int64_t from_id = 0;
    std::string from_name;
    std::int64_t to_id = 0;
    std::string to_name;
};

// Friendships (kept as two rows, one per side, so either side's list is one index range) and
// pending friend requests, in the friendships and friend_requests tables.
class FriendStore {
  public:
    explicit FriendStore(Database& db) : db_(db) {}

    bool are_friends(std::int64_t a, std::int64_t b);
    // At least one friend both players have.
    bool have_common_friend(std::int64_t a, std::int64_t b);
    std::int64_t friend_count(std::int64_t player_id);
    // Oldest friendship first.
    std::vector<PlayerBrief> friends_of(std::int64_t player_id, int limit);

    std::optional<FriendRequestRow> request(std::int64_t request_id);
    std::optional<FriendRequestRow> pending(std::int64_t from_id, std::int64_t to_id);
    // Oldest first.
    std::vector<FriendRequestRow> incoming(std::int64_t player_id, int limit);
    std::vector<FriendRequestRow> outgoing(std::int64_t player_id, int limit);

    // The new request's id, unless that request is already pending or the sender already
    // has `max_outgoing` waiting: the count and the insert share one transaction, so requests
    // sent at once cannot pass the cap together.
    struct Addition {
        std::optional<std::int64_t> id;
        bool sender_full = false;
    };
    Addition add_request(std::int64_t from_id, std::int64_t to_id, double now,
                         std::int64_t max_outgoing);
    // Deletes the request; false when it was not pending.
    bool drop_request(std::int64_t request_id);
    // Turns the request into a friendship of both players, dropping a request the other way
    // too, in one transaction, unless either list already holds `max_friends`.
    enum class Acceptance { accepted, not_pending, accepter_full, sender_full };
    Acceptance accept(const FriendRequestRow& request, double now, std::int64_t max_friends);
    // Ends the friendship for both; false when there was none.
    bool remove_friendship(std::int64_t a, std::int64_t b);

    // Accounts whose name starts with `prefix` (ASCII letters compared without regard to
    // case), by name, banned accounts left out.
    std::vector<PlayerBrief> search_prefix(const std::string& prefix, int limit);
    // The unbanned account of that name (any letter case).
    std::optional<PlayerBrief> find_active(const std::string& username);

  private:
    Database& db_;
};

}  // namespace kelvaro::server
