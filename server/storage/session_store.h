#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/storage/database.h"

namespace kelvaro::server {

inline constexpr double SESSION_LIFETIME_SECONDS = 30.0 * 24 * 3600;
// Live tokens per account: a new login beyond this revokes the oldest.
inline constexpr std::int64_t LIVE_SESSIONS_PER_ACCOUNT = 10;

// Login sessions. Only a SHA-256 digest of each token is stored, so a copy of the database
// does not hand out working tokens.
class SessionStore {
  public:
    explicit SessionStore(Database& db) : db_(db) {}

    // A new random token for the player (64 hex characters), valid for SESSION_LIFETIME_SECONDS.
    // The player's tokens beyond the newest LIVE_SESSIONS_PER_ACCOUNT are revoked.
    std::string open(std::int64_t player_id, double now);
    // The player id the token belongs to when it is current and was issued to `username`
    // (compared without regard to case) of an account that is not banned.
    std::optional<std::int64_t> check(const std::string& username, const std::string& token,
                                      double now);
    // Drops sessions past their lifetime.
    void expire(double now);

  private:
    Database& db_;
};

std::string token_digest(const std::string& token);

}  // namespace kelvaro::server
