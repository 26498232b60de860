/*
 * Keeps the redeem codes an operator manages, one row per code in redeem_codes. find and list
 * build RedeemCode through the same column list and reader, while put writes the whole row.
 * Nothing here decides whether a code may still be used: expired and expires_at are only stored
 * and returned, and redemptions are kept in a separate table.
 */
#include "server/storage/redeem_code_store.h"

namespace kelvaro::server {

namespace {

// read_code relies on this order, so change the two together.
constexpr const char* CODE_COLUMNS =
    "code, coins, score, summer_coins, message, one_time, expired, expires_at";

RedeemCode read_code(SQLite::Statement& row) {
    RedeemCode code;
    code.code = row.getColumn(0).getString();
    code.coins = row.getColumn(1).getInt64();
    code.score = row.getColumn(2).getInt64();
    code.summer_coins = row.getColumn(3).getInt64();
    code.message = row.getColumn(4).getString();
    code.one_time = row.getColumn(5).getInt() != 0;
    code.expired = row.getColumn(6).getInt() != 0;
    // NULL stays an empty optional, since 0.0 would look like an end date long past.
    if (!row.getColumn(7).isNull()) {
        code.expires_at = row.getColumn(7).getDouble();
    }
    return code;
}

}  // namespace

// On a conflict the row is updated in place, including expired, so putting a code again with a
// default-built flag makes it active once more. Rows in code_redemptions are not touched.
void RedeemCodeStore::put(const RedeemCode& code) {
    db_.with([&](SQLite::Database& db) {
        SQLite::Statement upsert(
            db,
            "INSERT INTO redeem_codes (code, coins, score, summer_coins, message, one_time, "
            "expired, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(code) DO UPDATE SET "
            "coins = excluded.coins, score = excluded.score, summer_coins = excluded.summer_coins, "
            "message = excluded.message, one_time = excluded.one_time, expired = excluded.expired, "
            "expires_at = excluded.expires_at");
        upsert.bind(1, code.code);
        upsert.bind(2, code.coins);
        upsert.bind(3, code.score);
        upsert.bind(4, code.summer_coins);
        upsert.bind(5, code.message);
        upsert.bind(6, code.one_time ? 1 : 0);
        upsert.bind(7, code.expired ? 1 : 0);
        if (code.expires_at) {
            upsert.bind(8, *code.expires_at);
        } else {
            upsert.bind(8);
        }
        upsert.exec();
    });
}

// The code column has SQLite's default binary collation, so "sunray" does not find "Sunray".
std::optional<RedeemCode> RedeemCodeStore::find(const std::string& code) {
    return db_.with([&](SQLite::Database& db) -> std::optional<RedeemCode> {
        SQLite::Statement query(
            db, std::string("SELECT ") + CODE_COLUMNS + " FROM redeem_codes WHERE code = ?");
        query.bind(1, code);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return read_code(query);
    });
}

std::vector<RedeemCode> RedeemCodeStore::list() {
    return db_.with([](SQLite::Database& db) {
        SQLite::Statement query(
            db, std::string("SELECT ") + CODE_COLUMNS + " FROM redeem_codes ORDER BY code");
        // Binary order puts capitals before small letters: "Zed" comes before "abc".
        std::vector<RedeemCode> out;
        while (query.executeStep()) {
            out.push_back(read_code(query));
        }
        return out;
    });
}

// Changes the flag alone and leaves expires_at as it was.
bool RedeemCodeStore::set_expired(const std::string& code, bool expired) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE redeem_codes SET expired = ? WHERE code = ?");
        update.bind(1, expired ? 1 : 0);
        update.bind(2, code);
        return update.exec() == 1;
    });
}

// code_redemptions has no foreign key to this table, so past redemptions outlive the code and
// still apply to that spelling if it is added again.
bool RedeemCodeStore::remove(const std::string& code) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement erase(db, "DELETE FROM redeem_codes WHERE code = ?");
        erase.bind(1, code);
        return erase.exec() == 1;
    });
}

}  // namespace kelvaro::server
