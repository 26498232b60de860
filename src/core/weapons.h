#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_types.h"
#include "core/projectile_helpers.h"
#include "match/weapon_table.h"  // WEAPONS, AMMO_PACKS, find_weapon

namespace kelvaro {

class AnnouncementBanner;

// Magazines a weapon starts its reserve with: 2 for the Pistol, else
// max(2, round(shots per second / 4.5)).
int starting_magazines(const WeaponConfig& weapon);

// The selected weapon, the magazines and reserves, and the reload cycle.
struct WeaponState {
    std::string current_weapon = "Pistol";
    int shoot_cooldown = 220;
    int current_bullet_damage = 12;
    double bullet_speed = 10.0;
    int cartridges_per_shot = 1;
    double weapon_spread = 0.1;
    std::int64_t last_shot_time = 0;  // ms tick

    std::map<std::string, std::int64_t, std::less<>> ammo_in_mag;
    std::map<std::string, std::int64_t, std::less<>> ammo_reserve;  // saved with progress
    std::vector<std::string> owned_weapons{"Pistol"};

    bool is_reloading = false;
    std::int64_t reload_start_time = 0;
    std::optional<std::string> reload_weapon;
};

// Selects a weapon (an unknown name changes nothing) and cancels any reload, even when the
// same weapon is selected again.
void set_weapon(WeaponState& state, std::string_view name);

// Fills every magazine; a weapon without a reserve entry gets its starting reserve.
void init_ammo(WeaponState& state);

bool owns_weapon(const WeaponState& state, std::string_view name);

// Whether `weapon` has rounds for a run: infinite, never through a run start yet (which fills
// it), or its magazine plus reserve above 0.
bool weapon_has_ammo(const WeaponState& state, std::string_view weapon);
// No weapon the player owns has ammo: only then is a run or a match start refused.
bool every_owned_weapon_empty(const WeaponState& state);

void _start_reload(WeaponState& state, AnnouncementBanner& banner, std::int64_t now_ms);
void _finish_reload(WeaponState& state);

// True once the running reload's weapon has had its reload time.
bool reload_due(const WeaponState& state, std::int64_t now_ms);

enum class ShotOutcome {
    Fired,        // rounds used, cool-down restarted (bullets may be none when aimed at the centre)
    CoolingDown,  // nothing happened this frame
    Reloading,    // a reload is running
    EmptyMagazine  // a reload was asked for (or its banner shown)
};

struct ShotContext {
    std::int64_t now_ms = 0;
    double now_epoch = 0.0;
    std::optional<std::string> owner;  // the local name in a match
};

// One attempt to fire from `player` toward `direction`. New bullets are appended to
// `bullets`; the caller plays the shot sound on Fired.
ShotOutcome shoot(WeaponState& state, AnnouncementBanner& banner, const IntRect& player,
                  std::optional<Point> direction, const ShotContext& context,
                  std::vector<Bullet>& bullets);

}  // namespace kelvaro
