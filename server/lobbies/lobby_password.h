#pragma once

#include <string>

namespace kelvaro::server {

// A private server's password, kept only as an argon2id hash (libsodium, as account passwords
// are) at a far cheaper setting than accounts: the hash lives in memory with its lobby, never
// on disk, and guesses are throttled per player and per address, so the cost that matters is
// the one a join pays, not an offline attack on a stolen file.
std::string hash_lobby_password(const std::string& password);
bool lobby_password_matches(const std::string& stored_hash, const std::string& password);

}  // namespace kelvaro::server
