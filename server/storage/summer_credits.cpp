#include "server/storage/summer_credits.h"

#include "services/summer_event.h"

namespace kelvaro::server {

void record_summer_credit(SQLite::Database& db, std::int64_t player_id, std::int64_t amount,
                          const std::string& source, double now) {
    if (amount == 0) {
        return;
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
        record_summer_credit(db, player_id, summer_coins_for_wave_bonus(coins), reason, now);
    }
}

}  // namespace kelvaro::server
