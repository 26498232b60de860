/*
 * Switches to the profile screen at once and fills it when the server answers. `open_profile`
 * records the wanted name in SocialState and starts the request; `take_profile_answer` later
 * compares that name with its own, so a late answer cannot replace a newer choice. An empty
 * `selected_profile` means loading or failed, and `profile_message` says which.
 */
#include "social/profile_loader.h"

#include <exception>

#include "core/client.h"
#include "platform/text.h"
#include "social/social_requests.h"
#include "social/social_state.h"

namespace kelvaro {

namespace {

// Main thread: the profile's answer, kept only while that profile is still the one shown.
void take_profile_answer(Client& client, const std::string& name, const std::string& note,
                         const SocialAnswer& answer) {
    SocialState& social = client.social;
    if (name != social.selected_profile_username) {
        return;  // another profile was asked for since
    }
    if (!answer.error.empty()) {
        social.profile_message = "Profile unavailable: " + answer.error;
        return;
    }
    const std::optional<Json>& reply = answer.reply;
    if (!social_reply_ok(reply)) {
        social.profile_message = reply_msg_or(reply, "Profile unavailable");
        return;
    }
    const auto profile = reply->find("profile");
    const auto relationship = reply->find("relationship");
    // Gives the screen a fixed shape whatever the server left out: a missing or non-object profile
    // becomes {}, and a relationship that is not a string becomes "none". `draw_profile_screen`
    // indexes "profile" without checking, so the key must exist.
    social.selected_profile = Json{
        {"profile", profile != reply->end() && profile->is_object() ? *profile : Json::object()},
        {"relationship",
         relationship != reply->end() && relationship->is_string() ? *relationship : Json("none")}};
    social.profile_message = note;
}

}  // namespace

bool open_profile(Client& client, const std::string& username, std::string note) {
    SocialState& social = client.social;
    const std::string name = trim(username);
    if (name.empty()) {
        return false;
    }
    social.selected_profile_username = name;
    // A reload from the profile screen keeps the earlier return screen; storing PROFILE here would
    // make Back lead to itself.
    if (client.game.game_state != GameState::PROFILE) {
        social.profile_return = client.game.game_state;
    }
    // Dropped first, so the previous player's details are not shown under the new name while
    // loading.
    social.selected_profile.reset();
    social.profile_message = "Loading profile...";
    client.game.game_state = GameState::PROFILE;
    try {
        // The server answers for the session's player whatever `viewer` says.
        ask_social(client, "get_profile",
                   {{"target", name}, {"viewer", client.backend.nickname.get()}},
                   [&client, name, note = std::move(note)](SocialAnswer answer) {
                       take_profile_answer(client, name, note, answer);
                   });
    } catch (const std::exception& error) {
        social.profile_message = std::string("Profile unavailable: ") + error.what();
    }
    // True even when the request could not start, because the screen has already changed and shows
    // the error.
    return true;
}

}  // namespace kelvaro
