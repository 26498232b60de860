/*
 * Defines the Shop's three lists as compile-time arrays, their prices looked up in the shared
 * price tables instead of typed in again. `price_in` searches a table for a key, and the helpers
 * around it name the table for each kind of row. A row whose key has no price stops the build,
 * because the lookup runs while the constexpr arrays are being initialised. `fire_rate_text`
 * stands apart and only formats a number.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/hat_prices.h"
#include "services/shop_prices.h"

namespace kelvaro {

// One row of the Weapons or Ammo tab. The price comes from the table the server charges by.
struct ShopItem {
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::string_view type;  // "weapon" or "ammo"
    // The weapon sold, or the one the pack feeds; ownership, ammo reserve and price are looked up
    // by it, not by `id`.
    std::string_view weapon_key;
    std::int64_t price;
};

// One hat of the Summer tab, priced in summer coins by the table the server believes.
struct HatItem {
    // Also the key for the price, for the sprite and in the list of owned hats.
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::int64_t price;
};

namespace shop_catalog_detail {
// Linear search in which the first match wins. It accepts a table whose rows have a `price` and
// either a `weapon` or an `id`.
template <typename Table>
constexpr std::int64_t price_in(const Table& table, std::string_view key) {
    for (const auto& row : table) {
        // Chosen per row type at compile time; the branch not taken is discarded, so a row needs
        // only one of the two members.
        if constexpr (requires { row.weapon; }) {
            if (row.weapon == key) {
                return row.price;
            }
        } else {
            if (row.id == key) {
                return row.price;
            }
        }
    }
    throw "no price";  // a compile-time error: every row of the shop needs a price
}
// Takes the weapon's key, such as "Laser", not the row id "weapon_laser".
constexpr std::int64_t weapon(std::string_view key) {
    return price_in(WEAPON_PRICES, key);
}
constexpr std::int64_t pack(std::string_view key) {
    return price_in(AMMO_PACK_PRICES, key);
}
constexpr HatItem hat_item(std::string_view id, std::string_view name,
                           std::string_view description) {
    return HatItem{id, name, description, price_in(HAT_PRICES, id)};
}
}  // namespace shop_catalog_detail

// A longer list needs the array size raised, while a size above the number of rows would leave
// blank items at the end with no compile error. The Laser's key differs from the name shown,
// "Laser Gun".
inline constexpr std::array<ShopItem, 4> WEAPON_SHOP_ITEMS{{
    {"weapon_rifle", "Rifle", "Fast accurate shots. Great mid-range.", "weapon", "Rifle",
     shop_catalog_detail::weapon("Rifle")},
    {"weapon_smg", "SMG", "High fire rate. Spray and pray.", "weapon", "SMG",
     shop_catalog_detail::weapon("SMG")},
    {"weapon_shotgun", "Shotgun", "5-pellet spread. Devastating up close.", "weapon", "Shotgun",
     shop_catalog_detail::weapon("Shotgun")},
    {"weapon_laser", "Laser Gun", "Massive single-shot damage. Zero spread.", "weapon", "Laser",
     shop_catalog_detail::weapon("Laser")},
}};

// The round counts here are only text: `buy_ammo` grants `ammo_pack_size` of the key, so a change
// there must be repeated here.
inline constexpr std::array<ShopItem, 4> AMMO_SHOP_ITEMS{{
    {"ammo_pistol", "Pistol Ammo", "+36 rounds for the Pistol.", "ammo", "Pistol",
     shop_catalog_detail::pack("Pistol")},
    {"ammo_rifle", "Rifle Ammo", "+120 rounds for the Rifle.", "ammo", "Rifle",
     shop_catalog_detail::pack("Rifle")},
    {"ammo_smg", "SMG Ammo", "+90 rounds for the SMG.", "ammo", "SMG",
     shop_catalog_detail::pack("SMG")},
    {"ammo_shotgun", "Shotgun Shells", "+24 shells for the Shotgun.", "ammo", "Shotgun",
     shop_catalog_detail::pack("Shotgun")},
}};

// Shown in this order, four to a row, so 20 hats fill five rows.
inline constexpr std::array<HatItem, 20> SUMMER_HAT_ITEMS{{
    shop_catalog_detail::hat_item("hat_sun", "Sun Hat", "Wide brim, max chill."),
    shop_catalog_detail::hat_item("hat_shades", "Sunglasses", "Cool shades for cooler runs."),
    shop_catalog_detail::hat_item("hat_visor", "Beach Visor", "Keep the sun out of your eyes."),
    shop_catalog_detail::hat_item("hat_straw", "Straw Hat", "Classic summer style."),
    shop_catalog_detail::hat_item("hat_cap", "Baseball Cap", "Sporty and casual."),
    shop_catalog_detail::hat_item("hat_bandana", "Bandana", "Tied back and ready to fight."),
    shop_catalog_detail::hat_item("hat_pirate", "Pirate Hat", "Arrr, matey!"),
    shop_catalog_detail::hat_item("hat_flower", "Flower Crown", "Bloom while you battle."),
    shop_catalog_detail::hat_item("hat_headband", "Headband", "Keep sweat out of your eyes."),
    shop_catalog_detail::hat_item("hat_cowboy", "Cowboy Hat", "Yeehaw, partner."),
    shop_catalog_detail::hat_item("hat_tophat", "Top Hat", "Fancy and formal."),
    shop_catalog_detail::hat_item("hat_beanie", "Beanie", "Cozy knit cap."),
    shop_catalog_detail::hat_item("hat_crown", "Golden Crown", "Rule the battlefield."),
    shop_catalog_detail::hat_item("hat_halo", "Halo", "Angelic aura."),
    shop_catalog_detail::hat_item("hat_horns", "Devil Horns", "A little bit of mischief."),
    shop_catalog_detail::hat_item("hat_propeller", "Propeller Cap", "Spin into action."),
    shop_catalog_detail::hat_item("hat_bow", "Hair Bow", "Cute and deadly."),
    shop_catalog_detail::hat_item("hat_scarf", "Head Scarf", "Beach-ready style."),
    shop_catalog_detail::hat_item("hat_mohawk", "Mohawk", "Punk rock survivor."),
    shop_catalog_detail::hat_item("hat_headphones", "Headphones", "Vibe while you fight."),
}};

// "Fire rate: {rate}/s": 1000 / the weapon's cool-down in ms, at least 1, one decimal.
std::string fire_rate_text(int shoot_cooldown_ms);

}  // namespace kelvaro
