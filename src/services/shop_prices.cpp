/*
 * Looks prices up by exact, case-sensitive weapon name in two constant tables. An empty result
 * means the table has no such weapon, so callers must check it before use: weapon_price("Pistol")
 * and ammo_pack_price("Laser") are both empty.
 */
#include "services/shop_prices.h"

#include <algorithm>

namespace kelvaro {

namespace {

std::optional<std::int64_t> price_in(const std::array<WeaponPrice, 4>& table,
                                     std::string_view weapon) {
    for (const WeaponPrice& entry : table) {
        if (entry.weapon == weapon) {
            return entry.price;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> weapon_price(std::string_view weapon) {
    return price_in(WEAPON_PRICES, weapon);
}

std::optional<std::int64_t> ammo_pack_price(std::string_view weapon) {
    return price_in(AMMO_PACK_PRICES, weapon);
}

std::int64_t cheapest_ammo_pack_price() {
    // The iterator can be dereferenced because the table has rows; an empty table would break
    // this.
    return std::min_element(
               AMMO_PACK_PRICES.begin(), AMMO_PACK_PRICES.end(),
               [](const WeaponPrice& a, const WeaponPrice& b) { return a.price < b.price; })
        ->price;
}

}  // namespace kelvaro
