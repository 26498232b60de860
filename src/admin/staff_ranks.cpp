/*
 * Holds the staff rules as pure functions of a rank, a name and the deployment settings. Ranks are
 * compared without regard to letter case, names exactly.
 */
#include "admin/staff_ranks.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/text.h"

namespace kelvaro {

namespace {

// Only `rank` is lowered, so the entries of `ranks` must be written in lower case: "Admin" becomes
// "admin" and matches.
bool rank_is_one_of(std::string_view rank, std::initializer_list<std::string_view> ranks) {
    const std::string lower = ascii_lowercase(rank);
    return std::find(ranks.begin(), ranks.end(), lower) != ranks.end();
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool is_staff_rank(std::string_view rank) {
    return rank_is_one_of(rank, {"owner", "developer", "admin", "moderator"});
}

bool listed_as_staff(const DeploymentSettings& settings, const std::string& name) {
    return !name.empty() &&
           (contains(settings.owners, name) || contains(settings.developers, name) ||
            contains(settings.moderators, name));
}

bool may_use_moderation_commands(const DeploymentSettings& settings, const std::string& name,
                                 std::string_view rank) {
    // An unset owner name must not match, or an empty `name` would get the commands.
    if (!settings.owner_username.empty() && name == settings.owner_username) {
        return true;
    }
    return rank_is_one_of(rank, {"admin", "moderator"});
}

}  // namespace kelvaro
