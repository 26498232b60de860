/*
 * Redeems a code for coins, summer coins or both as one unit of work. The code is looked up and
 * checked for expiry, its use is claimed or counted, the coins are paid through the coin ledger,
 * and the summer credit is recorded before the commit. Ledger rows and summer credits carry the
 * code in their reason, and those same rows are what later limits reusable codes.
 */
#include <cmath>

#include "server/storage/coin_store.h"
#include "server/storage/summer_ledger.h"

namespace kelvaro::server {

namespace {

CodeRedemption refused(std::string msg) {
    CodeRedemption redemption;
    redemption.refusal = std::move(msg);
    return redemption;
}

std::optional<RedeemCode> find_code(SQLite::Database& db, const std::string& word) {
    SQLite::Statement query(db,
                            "SELECT coins, score, summer_coins, message, one_time, expired, "
                            "expires_at FROM redeem_codes WHERE code = ?");
    query.bind(1, word);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    RedeemCode code;
    code.code = word;
    code.coins = query.getColumn(0).getInt64();
    code.score = query.getColumn(1).getInt64();
    code.summer_coins = query.getColumn(2).getInt64();
    code.message = query.getColumn(3).getString();
    code.one_time = query.getColumn(4).getInt() != 0;
    code.expired = query.getColumn(5).getInt() != 0;
    // A null expiry leaves `expires_at` unset, which means the code does not run out by time.
    if (!query.getColumn(6).isNull()) {
        code.expires_at = query.getColumn(6).getDouble();
    }
    return code;
}

// Uses of a reusable code today: each use leaves a coin ledger row when the code pays coins
// and a summer credit when it pays summer coins.
std::int64_t uses_today(SQLite::Database& db, std::int64_t player_id, const std::string& word,
                        double now) {
    // Rounds down to midnight UTC: for now = 200,000 the day start is 2 * 86,400 = 172,800.
    const double day_start = std::floor(now / 86'400.0) * 86'400.0;
    std::int64_t most = 0;
    for (const char* table : {"coin_ledger WHERE player_id = ? AND reason = ? AND at >= ?",
                              "summer_credits WHERE player_id = ? AND source = ? AND at >= ?"}) {
        SQLite::Statement count(db, std::string("SELECT COUNT(*) FROM ") + table);
        count.bind(1, player_id);
        count.bind(2, "code:" + word);
        count.bind(3, day_start);
        count.executeStep();
        // The larger count is taken, not the sum, because one use of a code that pays both kinds
        // leaves a row in each table. Three such uses count as 3, not 6.
        most = std::max(most, count.getColumn(0).getInt64());
    }
    return most;
}

// Takes the account's one redemption of a one-time code; false when it was taken before.
bool take_redemption(SQLite::Database& db, std::int64_t player_id, const std::string& word,
                     double now) {
    SQLite::Statement redeem(
        db, "INSERT OR IGNORE INTO code_redemptions (code, player_id, at) VALUES (?, ?, ?)");
    redeem.bind(1, word);
    redeem.bind(2, player_id);
    redeem.bind(3, now);
    // An ignored insert changes no row, so a count of 1 means this call took the redemption.
    return redeem.exec() == 1;
}

std::optional<std::int64_t> balance_of(SQLite::Database& db, std::int64_t player_id) {
    SQLite::Statement query(db, "SELECT coins FROM players WHERE id = ?");
    query.bind(1, player_id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return query.getColumn(0).getInt64();
}

}  // namespace

CodeRedemption SummerLedger::redeem_code(std::int64_t player_id, const std::string& word,
                                         double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        // Refusals from here on return before the commit, so a redemption claimed below is not
        // used up when the payment then fails.
        const auto code = find_code(db, word);
        if (!code) {
            return refused("Invalid code.");
        }
        // The expiry moment itself already counts as expired.
        if (code->expired || (code->expires_at && *code->expires_at <= now)) {
            return refused("This code has expired.");
        }
        // For a one-time code the insert is both the check and the claim, so no separate lookup
        // can go stale between them. A reusable code is only counted.
        if (code->one_time
                ? !take_redemption(db, player_id, word, now)
                : uses_today(db, player_id, word, now) >= REUSABLE_CODE_REDEMPTIONS_PER_DAY) {
            return refused(code->one_time ? "This code has already been redeemed."
                                          : "This code has been used enough times today.");
        }
        CodeRedemption redemption;
        redemption.code = *code;
        // A code that pays no coins skips the ledger, so its uses show up only as summer credits.
        if (code->coins > 0) {
            const CoinOutcome paid =
                apply_coin_change(db, player_id, code->coins, "code:" + word, now);
            if (!paid.ok) {
                return refused(paid.refusal);
            }
        }
        // Read after the payment, so the reply carries the new balance. It is also the only check
        // that the player exists when the code pays no coins.
        const auto balance = balance_of(db, player_id);
        if (!balance) {
            return refused("Player not found");
        }
        // The "code:" prefix must match the one uses_today searches for, or the daily limit would
        // stop counting.
        record_summer_credit(db, player_id, code->summer_coins, "code:" + word, now);
        transaction.commit();
        redemption.ok = true;
        redemption.balance = *balance;
        return redemption;
    });
}

}  // namespace kelvaro::server
