#include "social/profile_loader.h"

#include <exception>

#include "core/client.h"
#include "platform/text.h"
#include "social/social_requests.h"

namespace kelvaro {

bool open_profile(Client& client, const std::string& username) {
    SocialState& social = client.social;
    const std::string name = trim(username);
    if (name.empty()) {
        return false;
    }
    social.selected_profile_username = name;
    if (client.game.game_state != GameState::PROFILE) {
        social.profile_return = client.game.game_state;
    }
    social.selected_profile.reset();
    social.profile_message = "Loading profile...";
    try {
        // The server answers for the session's player whatever `viewer` says.
        const auto reply = send_social_request(
            client, "get_profile", {{"target", name}, {"viewer", client.backend.nickname.get()}});
        if (social_reply_ok(reply)) {
            const auto profile = reply->find("profile");
            const auto relationship = reply->find("relationship");
            social.selected_profile =
                Json{{"profile",
                      profile != reply->end() && profile->is_object() ? *profile : Json::object()},
                     {"relationship", relationship != reply->end() && relationship->is_string()
                                          ? *relationship
                                          : Json("none")}};
            social.profile_message.clear();
        } else {
            social.profile_message = reply_msg_or(reply, "Profile unavailable");
        }
    } catch (const std::exception& error) {
        social.profile_message = std::string("Profile unavailable: ") + error.what();
    }
    client.game.game_state = GameState::PROFILE;
    return true;
}

}  // namespace kelvaro
