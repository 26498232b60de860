#pragma once

#include <cstdint>
#include <string>

#include "platform/json_store.h"
#include "server/storage/database.h"
#include "server/storage/redeem_code_store.h"
#include "server/storage/summer_credits.h"

namespace kelvaro::server {

// Summer coins and hats are the server's to believe. Every summer coin the server paid or saw
// earned is a credit row in `summer_credits` (storage/summer_credits.h: kill coins and wave
// bonuses while the event ran, redeemed codes, one login bonus per UTC day); every rise of an
// account's `summer_coins` that a progress update brings, hats bought included, is a negative row
// against them. A rise is taken only while the credits cover it.

// What a progress update may leave in the account: `owned_hats` is every hat the account had
// and the paid ones it asks for (a hat once paid for is never lost), `summer_coins` the balance
// written (the update's, or less when it claimed more than the credits cover: `clamped`);
// `refusal` is the reply's msg when the update must change nothing.
struct SummerVerdict {
    bool ok = false;
    std::string refusal;
    Json owned_hats = Json::array();
    std::int64_t summer_coins = 0;
    bool clamped = false;
};

// What a redemption paid (the code's rewards) and the coin balance after it; `refusal` is the
// reply's msg when nothing was paid.
struct CodeRedemption {
    bool ok = false;
    std::string refusal;
    RedeemCode code;
    std::int64_t balance = 0;
};

// A reusable code pays an account at most this often per UTC day.
inline constexpr std::int64_t REUSABLE_CODE_REDEMPTIONS_PER_DAY = 5;

class SummerLedger {
  public:
    explicit SummerLedger(Database& db) : db_(db) {}

    // Checks a progress update's `summer_coins` and `owned_hats` against the account and its
    // credits, takes the rise from the credits and writes both into the account, in one
    // transaction. A hat new to the account must be in the server's price table, and its price
    // is paid from summer coins: the update's `summer_coins` plus the prices of its new hats
    // may exceed the account's by no more than the credits left. A balance above that is cut
    // down to it (one lost kill report must not block every later save); unknown hats and
    // hats the coins cannot pay for refuse the update.
    SummerVerdict settle_update(std::int64_t player_id, std::int64_t summer_coins,
                                const Json& owned_hats, double now);

    // Redeems a code of the server's table for the account (code_redemption.cpp): unknown,
    // expired and (once per account) repeated codes are refused; otherwise its coins go to
    // the balance, its summer coins to the credits, in one transaction. Score is the
    // client's to add.
    CodeRedemption redeem_code(std::int64_t player_id, const std::string& code, double now);

    // The summer coins still to be claimed (for the operator and tests).
    std::int64_t unclaimed(std::int64_t player_id);

  private:
    Database& db_;
};

}  // namespace kelvaro::server
