/*
 * Settles what a client claims to own against what the database says it has earned. An update is
 * checked in one write transaction: new hats are priced, lost hats put back, the login bonus
 * credited, and the rise in coins weighed against the sum of the credit rows. Claims are stored as
 * negative rows in the same table, so that sum is what is still unclaimed.
 */
#include "server/storage/summer_ledger.h"

#include <algorithm>

#include "services/daily_quest_draw.h"
#include "services/hat_prices.h"
#include "services/summer_event.h"

namespace kelvaro::server {

namespace {

struct AccountSummer {
    std::int64_t summer_coins = 0;
    Json owned_hats = Json::array();
};

std::optional<AccountSummer> read_account(SQLite::Database& db, std::int64_t player_id) {
    SQLite::Statement query(db, "SELECT summer_coins, owned_hats FROM players WHERE id = ?");
    query.bind(1, player_id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    AccountSummer account;
    account.summer_coins = query.getColumn(0).getInt64();
    // Parsing is told not to throw: malformed text gives a value that is no array, and the account
    // then counts as owning no hats.
    Json hats = Json::parse(query.getColumn(1).getString(), nullptr, false);
    if (hats.is_array()) {
        account.owned_hats = std::move(hats);
    }
    return account;
}

std::int64_t credits_left(SQLite::Database& db, std::int64_t player_id) {
    // SUM over no rows is NULL, so COALESCE makes an account without credits read as 0.
    SQLite::Statement query(
        db, "SELECT COALESCE(SUM(amount), 0) FROM summer_credits WHERE player_id = ?");
    query.bind(1, player_id);
    query.executeStep();
    return query.getColumn(0).getInt64();
}

bool has_credit(SQLite::Database& db, std::int64_t player_id, const std::string& source) {
    SQLite::Statement query(db,
                            "SELECT 1 FROM summer_credits WHERE player_id = ? AND source = ? "
                            "LIMIT 1");
    query.bind(1, player_id);
    query.bind(2, source);
    return query.executeStep();
}

// The day's login bonus, the first time the account is seen on a day of the event.
void credit_login_bonus(SQLite::Database& db, std::int64_t player_id, double now) {
    if (!is_summer_event_active(now)) {
        return;
    }
    // The UTC date in the source is the once-a-day key: a second update that day finds the row and
    // adds nothing.
    const std::string source = "login:" + utc_date_text(now);
    if (!has_credit(db, player_id, source)) {
        record_summer_credit(db, player_id, SUMMER_LOGIN_BONUS, source, now);
    }
}

bool contains(const Json& list, const Json& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

SummerVerdict refused(std::string msg) {
    SummerVerdict verdict;
    verdict.refusal = std::move(msg);
    return verdict;
}

}  // namespace

SummerVerdict SummerLedger::settle_update(std::int64_t player_id, std::int64_t summer_coins,
                                          const Json& owned_hats, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        const auto account = read_account(db, player_id);
        if (!account) {
            return refused("Player not found");
        }
        std::int64_t price_of_new_hats = 0;
        SummerVerdict verdict;
        // Anything but an array counts as an empty list, which the loop over the account's hats
        // then fills.
        verdict.owned_hats = owned_hats.is_array() ? owned_hats : Json::array();
        for (const Json& hat : verdict.owned_hats) {
            if (contains(account->owned_hats, hat)) {
                continue;
            }
            const auto price = hat.is_string() ? hat_price(hat.get<std::string>()) : std::nullopt;
            if (!price) {
                return refused("Unknown hat " + hat.dump());
            }
            price_of_new_hats += *price;
        }
        for (const Json& hat : account->owned_hats) {
            if (!contains(verdict.owned_hats, hat)) {
                verdict.owned_hats.push_back(hat);
            }
        }
        // Must come before the credits are summed, so that today's bonus can already pay for this
        // update.
        credit_login_bonus(db, player_id, now);
        const std::int64_t credits = credits_left(db, player_id);
        if (price_of_new_hats > account->summer_coins + credits) {
            return refused("Not enough summer coins for the new hats (" +
                           std::to_string(price_of_new_hats) + " needed)");
        }
        // Hats are paid out of the same rise. With 100 coins and 50 credits, an update to 40 coins
        // with a new 120 hat is a rise of 40 + 120 - 100 = 60; that is over 50, so the balance
        // becomes 100 + 50 - 120 = 30. The affordability check above keeps this cut balance from
        // going below zero.
        std::int64_t rise = summer_coins + price_of_new_hats - account->summer_coins;
        if (rise > credits) {
            summer_coins = account->summer_coins + credits - price_of_new_hats;
            rise = credits;
            verdict.clamped = true;
        }
        verdict.summer_coins = summer_coins;
        // A balance that fell or stayed level takes nothing from the credits and writes no claim
        // row.
        if (rise > 0) {
            record_summer_credit(db, player_id, -rise, "claim", now);
        }
        SQLite::Statement update(
            db, "UPDATE players SET summer_coins = ?, owned_hats = ? WHERE id = ?");
        update.bind(1, summer_coins);
        update.bind(2, verdict.owned_hats.dump());
        update.bind(3, player_id);
        update.exec();
        transaction.commit();
        verdict.ok = true;
        return verdict;
    });
}

std::int64_t SummerLedger::unclaimed(std::int64_t player_id) {
    return db_.with([&](SQLite::Database& db) { return credits_left(db, player_id); });
}

}  // namespace kelvaro::server
