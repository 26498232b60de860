/*
 * Turns earnings into summer coin credit rows, leaving the transaction to the caller. An earning
 * is converted by its reason while the event runs, then stored under that reason as its source.
 * Kill credits are folded into a recent row where there is one.
 */
#include "server/storage/summer_credits.h"

#include "services/summer_event.h"

namespace kelvaro::server {

namespace {

constexpr double KILL_CREDIT_BATCH_SECONDS = 60.0;  // as KILL_LEDGER_BATCH_SECONDS

}  // namespace

void record_summer_credit(SQLite::Database& db, std::int64_t player_id, std::int64_t amount,
                          const std::string& source, double now) {
    if (amount == 0) {
        return;
    }
    if (source == "kills") {
        // Kill credits come a few a second: one row per batch, as the coin ledger keeps them.
        SQLite::Statement merge(
            db,
            "UPDATE summer_credits SET amount = amount + ?1 WHERE id = (SELECT id FROM "
            "summer_credits WHERE player_id = ?2 AND source = 'kills' AND at > ?3 "
            "ORDER BY id DESC LIMIT 1)");
        merge.bind(1, amount);
        merge.bind(2, player_id);
        // A merge leaves `at` alone, so the window runs from the row's first credit: a row begun
        // at 1000 takes kills until just before 1060, and a kill at 1060 falls through to the
        // insert.
        merge.bind(3, now - KILL_CREDIT_BATCH_SECONDS);
        if (merge.exec() == 1) {
            return;
        }
    }
    SQLite::Statement insert(
        db, "INSERT INTO summer_credits (player_id, amount, source, at) VALUES (?, ?, ?, ?)");
    insert.bind(1, player_id);
    insert.bind(2, amount);
    insert.bind(3, source);
    insert.bind(4, now);
    insert.exec();
}

void credit_summer_for_earning(SQLite::Database& db, std::int64_t player_id, std::int64_t coins,
                               const std::string& reason, double now) {
    if (!is_summer_event_active(now)) {
        return;
    }
    if (reason == "kills") {
        record_summer_credit(db, player_id, summer_coins_for_kill_coins(coins), reason, now);
    } else if (reason.rfind("wave:", 0) == 0) {
        // The whole reason, wave number included, becomes the source.
        record_summer_credit(db, player_id, summer_coins_for_wave_bonus(coins), reason, now);
    }
}

}  // namespace kelvaro::server
