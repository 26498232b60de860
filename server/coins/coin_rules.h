#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/storage/coin_store.h"
#include "services/quest_pool.h"
#include "services/shop_prices.h"
#include "services/wave_rules.h"

namespace kelvaro::server {

// The shop's prices are shared with the client (services/shop_prices.h).
using kelvaro::AMMO_PACK_PRICES;
using kelvaro::WEAPON_PRICES;
using kelvaro::WeaponPrice;

inline constexpr std::int64_t COIN_AMOUNT_MAX = 1'000'000;

enum class PurchaseKind { Weapon, Ammo };

// A spend's `item`, "weapon:{key}" or "ammo:{key}", with the server's price.
struct Purchase {
    PurchaseKind kind;
    std::string weapon;
    std::int64_t price;
};
std::optional<Purchase> parse_purchase(std::string_view item);

enum class EarningKind { Kills, Wave, Code, Quest };

// An earning's `reason`: "kills", "wave:{n}", "code:{code}" or "quest:{id}".
struct Earning {
    EarningKind kind;
    std::string argument;  // the code or the quest id
    std::int64_t wave = 0;
};
std::optional<Earning> parse_earning(std::string_view reason);

// The coins a completed wave pays are the client's too (services/wave_rules.h).
using kelvaro::wave_bonus;

// What the server must have seen of a coin quest's goal before it pays the reward: a run the
// player ended ("session_ended", a death) or a run whose kills reached the wave
// ("wave_reached"). Null for a quest whose goal the server cannot see, which it never pays.
std::optional<QuestEvidence> quest_evidence(const QuestDefinition& quest);

}  // namespace kelvaro::server
