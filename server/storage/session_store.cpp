/*
 * Issues random login tokens, checks them and removes old ones. The table holds only digests, so
 * open and check must both go through token_digest for a token to be found again. Age is measured
 * from created_at, which check does not renew, so a session ends at a fixed time however often it
 * is used.
 */
#include "server/storage/session_store.h"

#include <array>

#include <sodium.h>

namespace kelvaro::server {

namespace {

// sodium_bin2hex also writes a terminating zero, so the buffer has one extra byte that is then
// dropped: 32 bytes need 65 and give 64 characters.
std::string to_hex(const unsigned char* data, std::size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

}  // namespace

std::string token_digest(const std::string& token) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size());
    return to_hex(digest.data(), digest.size());
}

std::string SessionStore::open(std::int64_t player_id, double now) {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::string token = to_hex(bytes.data(), bytes.size());
    db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        SQLite::Statement insert(
            db, "INSERT INTO sessions (token_hash, player_id, created_at) VALUES (?, ?, ?)");
        insert.bind(1, token_digest(token));
        insert.bind(2, player_id);
        insert.bind(3, now);
        insert.exec();
        // Runs after the insert so that the new session counts towards the limit: with 10 held,
        // the new one makes 11 and the oldest goes. Sessions created at the same time are ranked
        // by rowid.
        SQLite::Statement revoke(db,
                                 "DELETE FROM sessions WHERE player_id = ? AND rowid NOT IN "
                                 "(SELECT rowid FROM sessions WHERE player_id = ? "
                                 "ORDER BY created_at DESC, rowid DESC LIMIT ?)");
        revoke.bind(1, player_id);
        revoke.bind(2, player_id);
        revoke.bind(3, LIVE_SESSIONS_PER_ACCOUNT);
        revoke.exec();
        transaction.commit();
    });
    return token;
}

std::optional<std::int64_t> SessionStore::check(const std::string& username,
                                                const std::string& token, double now) {
    if (token.empty() || username.empty()) {
        return std::nullopt;
    }
    const std::string digest = token_digest(token);
    return db_.with([&](SQLite::Database& db) -> std::optional<std::int64_t> {
        // Wrong token, other name, ban and old age all give the same empty result. The ban is read
        // from the player's row at each check, so it takes effect even while the session row
        // exists.
        SQLite::Statement query(db,
                                "SELECT p.id FROM sessions s JOIN players p ON p.id = s.player_id "
                                "WHERE s.token_hash = ? AND p.username = ? AND p.banned = 0 "
                                "AND s.created_at > ?");
        query.bind(1, digest);
        query.bind(2, username);
        query.bind(3, now - SESSION_LIFETIME_SECONDS);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return query.getColumn(0).getInt64();
    });
}

void SessionStore::expire(double now) {
    db_.with([&](SQLite::Database& db) {
        // The exact complement of the age test in check: a session aged exactly 2,592,000 seconds
        // is refused there and deleted here.
        SQLite::Statement remove(db, "DELETE FROM sessions WHERE created_at <= ?");
        remove.bind(1, now - SESSION_LIFETIME_SECONDS);
        remove.exec();
    });
}

}  // namespace kelvaro::server
