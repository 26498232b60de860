#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvaro {

// What the shop charges, in coins. The server charges these prices and never takes one from
// a request; the client's shop shows them.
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

std::optional<std::int64_t> weapon_price(std::string_view weapon);
std::optional<std::int64_t> ammo_pack_price(std::string_view weapon);
// The least a player must have to buy any ammunition at all.
std::int64_t cheapest_ammo_pack_price();

}  // namespace kelvaro
