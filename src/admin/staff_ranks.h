#pragma once

#include <string>
#include <string_view>

#include "platform/deployment_settings.h"

namespace kelvaro {

// "owner", "developer", "admin" or "moderator" in any letter case; every other rank, the
// default "player" among them, is an ordinary player.
bool is_staff_rank(std::string_view rank);

// The configured fallback lists (owners, developers, moderators) name `name`.
bool listed_as_staff(const DeploymentSettings& settings, const std::string& name);

// The command line's permission: the configured owner name, or the rank admin or moderator.
// Owners and developers by rank do not get the commands by that alone.
bool may_use_moderation_commands(const DeploymentSettings& settings, const std::string& name,
                                 std::string_view rank);

}  // namespace kelvaro
