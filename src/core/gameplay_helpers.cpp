/*
 * Spawns, moves and applies power-ups. The pickups, spawn timers and player values all belong to
 * the caller; nothing is kept here between calls. A pickup's type string selects its colour and
 * its effect, either on plain health numbers or on a player record held as JSON.
 */
#include "core/gameplay_helpers.h"

#include <algorithm>
#include <random>

namespace kelvaro {

namespace {

// Both bounds are inclusive. The distribution requires low <= high, so an inverted range collapses
// to `low`: a window 40 wide asks for 20 to 4 and gets 20.
int uniform_int(RandomEngine& rng, int low, int high) {
    if (high < low) {
        high = low;
    }
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// A missing key, a value that is not a number or a record that is not an object gives the
// fallback.
int json_int(const Json& record, const char* key, int fallback) {
    if (record.is_object()) {
        auto it = record.find(key);
        if (it != record.end() && it->is_number()) {
            return it->get<int>();
        }
    }
    return fallback;
}

}  // namespace

Rgb power_up_color(std::string_view type) {
    if (type == "health")
        return {0, 255, 0};
    if (type == "rapid_fire")
        return {255, 255, 0};
    if (type == "shield")
        return {0, 100, 255};
    if (type == "damage_boost")
        return {255, 0, 255};
    return {255, 255, 255};
}

bool spawn_power_up(PowerUpState& state, std::vector<PowerUp>& power_ups, std::int64_t now_ms,
                    int width, int height, RandomEngine& rng) {
    // Both gaps must exceed the interval: 900 ms after the last spawn still adds nothing, 901 ms
    // does.
    if (now_ms - state.power_up_spawn_timer <= power_up_spawn_interval ||
        now_ms - state.power_up_last_spawn_time <= power_up_spawn_interval) {
        return false;
    }
    const auto index =
        static_cast<std::size_t>(uniform_int(rng, 0, static_cast<int>(power_up_types.size()) - 1));
    // At a width of 900, x runs from 20 to 864, so the 16-pixel pickup ends at least 20 pixels
    // before the right edge.
    const int x = uniform_int(rng, 20, width - 36);
    const int y = uniform_int(rng, 20, height - 100);
    power_ups.push_back(PowerUp{std::string(power_up_types[index]), IntRect{x, y, 16, 16}, now_ms});
    state.power_up_spawn_timer = now_ms;
    state.power_up_last_spawn_time = now_ms;
    return true;
}

void drop_power_ups(std::vector<PowerUp>& power_ups, int height) {
    const int floor_y = height - BOTTOM_BAR_HEIGHT;
    for (auto& power_up : power_ups) {
        power_up.rect.y += 2;
    }
    // A pickup whose top is exactly on the floor line stays for one more step.
    std::erase_if(power_ups, [floor_y](const PowerUp& p) { return p.rect.top() > floor_y; });
}

// Works on copies, so the caller must store the returned values. Rapid fire and damage boost yield
// only their message here, and an unknown type changes nothing and has no message.
LocalPowerUpResult apply_local_powerup(std::string_view type, int health, int max_health,
                                       int invulnerable) {
    LocalPowerUpResult result{health, invulnerable, std::nullopt};
    if (type == "health") {
        // Capped at the maximum: 90 of 100 becomes 100, though the message still says +30.
        result.health = std::min(max_health, health + 30);
        result.message = "+30 HP!";
    } else if (type == "rapid_fire") {
        result.message = "Rapid Fire!";
    } else if (type == "shield") {
        result.invulnerable = 300;
        result.message = "Shield Active!";
    } else if (type == "damage_boost") {
        result.message = "Damage Boost!";
    }
    return result;
}

std::optional<HostPowerUpNotice> apply_host_powerup(Json& player_state, std::string_view type,
                                                    const std::string& username) {
    if (!player_state.is_object()) {
        return std::nullopt;
    }
    MatchPlayer player;
    player.health = json_int(player_state, "health", 100);
    player.max_health = json_int(player_state, "max_health", 100);
    player.invulnerable = json_int(player_state, "invulnerable", 0);
    player.damage_boost_timer = json_int(player_state, "damage_boost_timer", 0);
    player.rapid_fire_timer = json_int(player_state, "rapid_fire_timer", 0);
    // Calls the overload for `MatchPlayer`, not this function again. Without a notice the record
    // stays untouched, so the defaults read above are not stored in it.
    auto notice = apply_host_powerup(player, type, username);
    if (notice) {
        player_state["health"] = player.health;
        player_state["invulnerable"] = player.invulnerable;
        player_state["damage_boost_timer"] = player.damage_boost_timer;
        player_state["rapid_fire_timer"] = player.rapid_fire_timer;
    }
    return notice;
}

}  // namespace kelvaro
