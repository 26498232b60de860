/*
 * Maps a power-up's type text to one change of the player's state and returns the coloured toast
 * that announces it, with the username in front.
 */
#include "match/host_powerups.h"

#include <algorithm>

namespace kelvaro {

std::optional<HostPowerUpNotice> apply_host_powerup(MatchPlayer& player, std::string_view type,
                                                    const std::string& username) {
    if (type == "health") {
        // At 90 of 100 health the sum of 120 is cut to 100.
        player.health = std::min(player.max_health, player.health + 30);
        return HostPowerUpNotice{username + " healed!", {100, 255, 100}};
    }
    if (type == "shield") {
        // Set, not added: a second shield restarts the 300 ticks, and the two 600-tick timers
        // below work alike.
        player.invulnerable = 300;
        return HostPowerUpNotice{username + " got a shield!", {100, 100, 255}};
    }
    if (type == "damage_boost") {
        player.damage_boost_timer = 600;
        return HostPowerUpNotice{username + " got Damage Boost!", {255, 100, 0}};
    }
    if (type == "rapid_fire") {
        player.rapid_fire_timer = 600;
        return HostPowerUpNotice{username + " got Rapid Fire!", {255, 255, 0}};
    }
    return std::nullopt;
}

}  // namespace kelvaro
