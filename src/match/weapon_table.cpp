/*
 * Looks up the weapon and ammo tables by exact, case-sensitive name, giving null or zero rounds
 * when no row matches.
 */
#include "match/weapon_table.h"

namespace kelvaro {

const WeaponConfig* find_weapon(std::string_view name) {
    for (const auto& weapon : WEAPONS) {
        if (weapon.name == name) {
            return &weapon;
        }
    }
    return nullptr;
}

int ammo_pack_size(std::string_view weapon) {
    for (const auto& pack : AMMO_PACKS) {
        if (pack.weapon == weapon) {
            return pack.rounds;
        }
    }
    return 0;
}

}  // namespace kelvaro
