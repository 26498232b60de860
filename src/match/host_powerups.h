#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "match/field_geometry.h"
#include "match/match_player.h"

namespace kelvaro {

inline constexpr std::array<std::string_view, 4> power_up_types{"health", "rapid_fire", "shield",
                                                                "damage_boost"};

struct HostPowerUpNotice {
    std::string text;
    Rgb color;
};

// A power-up picked up by one player of a match: health +30 up to the maximum, a shield of
// 300 ticks, or 600 ticks of damage boost or rapid fire. The toast to show; none for an
// unknown type, which changes nothing.
std::optional<HostPowerUpNotice> apply_host_powerup(MatchPlayer& player, std::string_view type,
                                                    const std::string& username);

}  // namespace kelvaro
