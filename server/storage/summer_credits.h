#pragma once

#include <cstdint>
#include <string>

#include "server/storage/database.h"

namespace kelvaro::server {

// Rows of `summer_credits`: every summer coin the server paid or saw earned (economy/
// summer_ledger.h settles progress updates against them).

// Records a credit inside the caller's transaction.
void record_summer_credit(SQLite::Database& db, std::int64_t player_id, std::int64_t amount,
                          const std::string& source, double now);

// The summer coins a coin earning ("kills", "wave:{n}") brought while the event ran, recorded
// inside the caller's transaction; other earnings and earnings after the event bring none.
void credit_summer_for_earning(SQLite::Database& db, std::int64_t player_id, std::int64_t coins,
                               const std::string& reason, double now);

}  // namespace kelvaro::server
