/*
 * Keeps the weapon, ammunition and reload state and turns a trigger pull into bullets. set_weapon
 * copies a weapon's figures into WeaponState, and shoot works from those copies. A reload has two
 * halves: _start_reload marks it and notes the time, then the frame update asks reload_due and
 * calls _finish_reload, which moves the rounds. Times are passed in by the caller, so the clock is
 * not read here.
 */
#include "core/weapons.h"

#include <algorithm>
#include <cmath>

#include "core/announcement_banner.h"

namespace kelvaro {

int starting_magazines(const WeaponConfig& weapon) {
    if (weapon.name == "Pistol") {
        return 2;
    }
    // A faster weapon starts with more magazines: a cooldown of 50 ms is 20 shots a second, 20 /
    // 4.5 is 4.44, so it gets 4. Slow weapons are raised to 2.
    const double shots_per_second = 1000.0 / static_cast<double>(weapon.shoot_cooldown);
    // Python-style round: halves to even, as every rounding in the game.
    const double ratio = shots_per_second / 4.5;
    double rounded = std::nearbyint(ratio);
    return std::max(2, static_cast<int>(rounded));
}

void set_weapon(WeaponState& state, std::string_view name) {
    const WeaponConfig* weapon = find_weapon(name);
    // An unknown name leaves the current weapon and any running reload untouched.
    if (weapon == nullptr) {
        return;
    }
    // Switching abandons a reload; no rounds have moved yet, so none are lost. last_shot_time
    // stays, so the new cooldown counts from the old weapon's last shot.
    state.is_reloading = false;
    state.reload_weapon.reset();
    state.current_weapon = std::string(weapon->name);
    state.shoot_cooldown = weapon->shoot_cooldown;
    state.current_bullet_damage = weapon->damage;
    state.bullet_speed = weapon->bullet_speed;
    state.cartridges_per_shot = weapon->cartridges_per_shot;
    state.weapon_spread = weapon->spread;
}

void init_ammo(WeaponState& state) {
    for (const auto& weapon : WEAPONS) {
        const std::string name(weapon.name);
        state.ammo_in_mag[name] = weapon.mag_size;
        // A reserve is created just when missing, so bought or spent rounds carry over between
        // runs, while the magazine is refilled each time.
        if (state.ammo_reserve.find(name) == state.ammo_reserve.end()) {
            state.ammo_reserve[name] =
                static_cast<std::int64_t>(weapon.mag_size) * starting_magazines(weapon);
        }
    }
}

bool owns_weapon(const WeaponState& state, std::string_view name) {
    return std::find(state.owned_weapons.begin(), state.owned_weapons.end(), name) !=
           state.owned_weapons.end();
}

bool weapon_has_ammo(const WeaponState& state, std::string_view weapon) {
    const WeaponConfig* config = find_weapon(weapon);
    if (config != nullptr && config->infinite_ammo) {
        return true;
    }
    const auto mag = state.ammo_in_mag.find(weapon);
    const auto reserve = state.ammo_reserve.find(weapon);
    // A weapon without ammunition entries counts as loaded, unlike in entry(), which treats a
    // missing one as 0.
    if (mag == state.ammo_in_mag.end() || reserve == state.ammo_reserve.end()) {
        return true;
    }
    return mag->second + reserve->second > 0;
}

bool every_owned_weapon_empty(const WeaponState& state) {
    // With no owned weapons this is true, as none_of is for an empty range.
    return std::none_of(state.owned_weapons.begin(), state.owned_weapons.end(),
                        [&](const std::string& weapon) { return weapon_has_ammo(state, weapon); });
}

namespace {

// Creates a missing entry as 0. The reference stays valid when other names are added, because map
// nodes do not move.
std::int64_t& entry(std::map<std::string, std::int64_t, std::less<>>& table,
                    std::string_view name) {
    auto it = table.find(name);
    if (it == table.end()) {
        it = table.emplace(std::string(name), 0).first;
    }
    return it->second;
}

}  // namespace

void _start_reload(WeaponState& state, AnnouncementBanner& banner, std::int64_t now_ms) {
    if (state.is_reloading) {
        return;
    }
    const WeaponConfig* weapon = find_weapon(state.current_weapon);
    if (weapon == nullptr) {
        return;
    }
    // Tested before the full magazine, so the banner appears even when the magazine is full but
    // the reserve is empty.
    if (entry(state.ammo_reserve, state.current_weapon) <= 0) {
        banner.show("No " + state.current_weapon + " ammo! Buy more in the Shop.", 90);
        return;
    }
    if (entry(state.ammo_in_mag, state.current_weapon) >= weapon->mag_size) {
        return;
    }
    state.is_reloading = true;
    state.reload_start_time = now_ms;
    state.reload_weapon = state.current_weapon;
}

void _finish_reload(WeaponState& state) {
    if (!state.reload_weapon) {
        state.is_reloading = false;
        return;
    }
    // Copied because reload_weapon is reset below. The time is not checked here; that is left to
    // reload_due.
    const std::string name = *state.reload_weapon;
    if (const WeaponConfig* weapon = find_weapon(name)) {
        std::int64_t& magazine = entry(state.ammo_in_mag, name);
        std::int64_t& reserve = entry(state.ammo_reserve, name);
        const std::int64_t needed = weapon->mag_size - magazine;
        // With a magazine size of 30, 12 rounds loaded and 10 in reserve, 18 are needed but 10 are
        // moved, leaving 22 and 0. The floor of 0 keeps an overfull magazine from flowing back
        // into the reserve.
        const std::int64_t loaded = std::max<std::int64_t>(0, std::min(needed, reserve));
        magazine += loaded;
        reserve -= loaded;
    }
    state.is_reloading = false;
    state.reload_weapon.reset();
}

bool reload_due(const WeaponState& state, std::int64_t now_ms) {
    if (!state.is_reloading) {
        return false;
    }
    // A reload with no weapon, or an unknown one, is due at once, so _finish_reload clears the
    // flag and it cannot block shooting.
    if (!state.reload_weapon) {
        return true;
    }
    const WeaponConfig* weapon = find_weapon(*state.reload_weapon);
    return weapon == nullptr || now_ms - state.reload_start_time >= weapon->reload_ms;
}

ShotOutcome shoot(WeaponState& state, AnnouncementBanner& banner, const IntRect& player,
                  std::optional<Point> direction, const ShotContext& context,
                  std::vector<Bullet>& bullets) {
    const WeaponConfig* weapon = find_weapon(state.current_weapon);
    const bool infinite = weapon != nullptr && weapon->infinite_ammo;
    if (!infinite) {
        // Tested before the reload flag, so an empty magazine reports EmptyMagazine even while it
        // is being reloaded.
        if (entry(state.ammo_in_mag, state.current_weapon) <= 0) {
            if (!state.is_reloading) {
                _start_reload(state, banner, context.now_ms);
            }
            return ShotOutcome::EmptyMagazine;
        }
        if (state.is_reloading) {
            return ShotOutcome::Reloading;
        }
    }
    if (context.now_ms - state.last_shot_time < state.shoot_cooldown) {
        return ShotOutcome::CoolingDown;
    }
    auto fresh =
        create_player_bullets(player, direction, state.cartridges_per_shot, state.bullet_speed,
                              state.weapon_spread, context.owner, context.now_epoch);
    bullets.insert(bullets.end(), fresh.begin(), fresh.end());
    if (!infinite) {
        std::int64_t& magazine = entry(state.ammo_in_mag, state.current_weapon);
        // One round left is enough to fire a shot that uses two; the count then stops at 0 instead
        // of going negative.
        magazine = std::max<std::int64_t>(0, magazine - state.cartridges_per_shot);
    }
    // Set just for a shot that was fired, so holding the trigger during the cooldown does not
    // prolong it.
    state.last_shot_time = context.now_ms;
    return ShotOutcome::Fired;
}

}  // namespace kelvaro
