#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::server {

// What the server charges. The client's shop shows the same prices; the server never takes
// a price from a request.
struct WeaponPrice {
    std::string_view weapon;
    std::int64_t price;
};
inline constexpr std::array<WeaponPrice, 4> WEAPON_PRICES{{
    {"Rifle", 150},
    {"SMG", 300},
    {"Shotgun", 600},
    {"Laser", 10000},
}};
// One ammunition pack; the Laser needs none.
inline constexpr std::array<WeaponPrice, 4> AMMO_PACK_PRICES{{
    {"Pistol", 10},
    {"Rifle", 10},
    {"SMG", 10},
    {"Shotgun", 15},
}};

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

// The coins a completed wave pays when the new wave is `wave`: 2 × wave, and nothing on
// boss waves (multiples of 10) or before wave 2.
std::int64_t wave_bonus(std::int64_t wave);

}  // namespace kelvaro::server
