#include "social/profile_loader.h"

#include <exception>
#include <memory>
#include <optional>

#include "core/client.h"
#include "core/main_thread_inbox.h"
#include "platform/text.h"
#include "social/social_requests.h"

namespace kelvaro {

namespace {

// A profile's answer, for the main thread.
struct ProfileAnswered {
    std::string name;
    std::string account;
    std::optional<Json> reply;
    std::string error;
    std::string note;
};

class ProfileReceiver final : public InboxReceiver<ProfileAnswered> {
  public:
    explicit ProfileReceiver(Client& client) : client_(client) {}
    void receive(ProfileAnswered answered) override {
        SocialState& social = client_.social;
        if (answered.account != client_.backend.nickname.get() ||
            answered.name != social.selected_profile_username) {
            return;  // another profile (or another player) was asked for since
        }
        if (!answered.error.empty()) {
            social.profile_message = "Profile unavailable: " + answered.error;
            return;
        }
        const std::optional<Json>& reply = answered.reply;
        if (!social_reply_ok(reply)) {
            social.profile_message = reply_msg_or(reply, "Profile unavailable");
            return;
        }
        const auto profile = reply->find("profile");
        const auto relationship = reply->find("relationship");
        social.selected_profile =
            Json{{"profile",
                  profile != reply->end() && profile->is_object() ? *profile : Json::object()},
                 {"relationship", relationship != reply->end() && relationship->is_string()
                                      ? *relationship
                                      : Json("none")}};
        social.profile_message = answered.note;
    }

  private:
    Client& client_;
};

}  // namespace

bool open_profile(Client& client, const std::string& username, std::string note) {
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
    client.game.game_state = GameState::PROFILE;
    auto receiver = std::make_shared<ProfileReceiver>(client);
    ProfileAnswered answered{
        name, client.backend.nickname.get(), std::nullopt, {}, std::move(note)};
    try {
        client.online.tasks.run([&client, receiver, answered]() mutable {
            try {
                // The server answers for the session's player whatever `viewer` says.
                answered.reply =
                    send_social_request(client, "get_profile",
                                        {{"target", answered.name}, {"viewer", answered.account}});
            } catch (const std::exception& error) {
                answered.error = error.what();
            }
            client.inbox.post<ProfileAnswered>(receiver, std::move(answered));
        });
    } catch (const std::exception& error) {
        social.profile_message = std::string("Profile unavailable: ") + error.what();
    }
    return true;
}

}  // namespace kelvaro
