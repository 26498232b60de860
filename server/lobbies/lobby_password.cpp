/*
 * Hashes and checks lobby passwords with libsodium's argon2id; the hash text carries its own salt
 * and cost settings, so a check needs nothing but that text and the password.
 */
#include "server/lobbies/lobby_password.h"

#include <stdexcept>

#include <sodium.h>

namespace kelvaro::server {

namespace {

// About a millisecond per hash on a current core.
constexpr unsigned long long LOBBY_HASH_OPS = 2;
// In bytes: 1024 * 1024 = 1048576, so each hash being computed takes one MiB.
constexpr std::size_t LOBBY_HASH_MEMORY = 1024 * 1024;

}  // namespace

std::string hash_lobby_password(const std::string& password) {
    // Calling this again is fine: sodium_init gives 1 when already done, and only a negative
    // result means failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), LOBBY_HASH_OPS,
                              LOBBY_HASH_MEMORY, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool lobby_password_matches(const std::string& stored_hash, const std::string& password) {
    // A hash and its closing zero fit in crypto_pwhash_STRBYTES, so a text that long cannot be
    // one.
    if (stored_hash.empty() || stored_hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace kelvaro::server
