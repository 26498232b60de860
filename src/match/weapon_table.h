#pragma once

#include <array>
#include <string_view>

namespace kelvaro {

// One weapon's figures. Speeds are per frame of single play; a match host doubles them per
// tick.
struct WeaponConfig {
    std::string_view name;
    int shoot_cooldown;  // ms
    int damage;
    double bullet_speed;  // px per frame
    int cartridges_per_shot;
    double spread;  // radians between pellets
    int mag_size;
    int reload_ms;
    bool infinite_ammo;
};

inline constexpr std::array<WeaponConfig, 5> WEAPONS{{
    {"Pistol", 220, 12, 10.0, 1, 0.1, 12, 1400, false},
    {"Rifle", 120, 14, 15.0, 1, 0.04, 20, 1800, false},
    {"SMG", 70, 9, 14.0, 1, 0.09, 30, 2000, false},
    {"Shotgun", 480, 11, 12.0, 5, 0.26, 8, 2200, false},
    {"Laser", 16, 9999, 30.0, 1, 0.0, 999, 0, true},
}};

struct AmmoPack {
    std::string_view weapon;
    int rounds;
};

// Rounds one shop purchase adds to a weapon's reserve.
inline constexpr std::array<AmmoPack, 5> AMMO_PACKS{{
    {"Pistol", 36},
    {"Rifle", 120},
    {"SMG", 90},
    {"Shotgun", 24},
    {"Laser", 12},
}};

const WeaponConfig* find_weapon(std::string_view name);
int ammo_pack_size(std::string_view weapon);

}  // namespace kelvaro
