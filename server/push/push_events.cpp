/*
 * Builds the JSON text of pushed events; the ban and rank builders fill in the data and push_event
 * wraps it.
 */
#include "server/push/push_events.h"

#include "server/accounts/player_records.h"

namespace kelvaro::server {

std::string push_event(const std::string& type, Json data) {
    Json event = Json::object();
    event["type"] = type;
    event["data"] = std::move(data);
    // Bytes that are not valid UTF-8 become U+FFFD; the default handler would throw and lose the
    // event.
    return event.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string banned_event(const PlayerRow& player, const std::string& shown_name) {
    // With no claimed name to echo, the stored spelling is sent.
    return push_event("banned", {{"username", shown_name.empty() ? player.username : shown_name},
                                 {"reason", player.ban_reason},
                                 {"admin", player.ban_admin},
                                 {"expires", ban_expiry_json(player)}});
}

std::string rank_changed_event(const PlayerRow& player, const std::string& shown_name) {
    return push_event(
        "rank_changed",
        {{"username", shown_name.empty() ? player.username : shown_name}, {"rank", player.rank}});
}

}  // namespace kelvaro::server
