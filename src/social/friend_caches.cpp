#include "social/friend_caches.h"

#include <exception>

#include "backend/ws_request.h"
#include "core/client.h"
#include "online/login_service.h"
#include "platform/client_logging.h"
#include "social/social_requests.h"
#include "social/social_state.h"

namespace kelvaro {

namespace {

// What a refresh says, remembered so that a later successful one takes back only its own
// words: the outcome of a friend action, shown while its forced reload runs, stays.
void set_refresh_message(SocialState& social, const std::string& text) {
    social.friends_refresh_message.set(text);
    social.friends_message.set(text);
}

void clear_refresh_message(SocialState& social) {
    const std::string own = social.friends_refresh_message.get();
    social.friends_message.with([&own](std::string& message) {
        // If the last refresh said "Friends unavailable: timeout" and that is still shown, it is
        // cleared; "Friend system updated" differs and stays.
        if (message == own) {
            message.clear();
        }
    });
}

// `auth` is the auth pair of the player the refresh began for, taken once: the three requests
// speak for one account even when a sign-out comes in between.
void load_friend_data(Client& client, std::uint64_t generation, const Json& auth) {
    SocialState& social = client.social;
    try {
        const auto ask = [&](const char* type) {
            return ws_request(client.online.addresses, type, auth, SOCIAL_REQUEST_TIMEOUT);
        };
        const auto friends = ask("get_friends");
        const auto requests = ask("get_friend_requests");
        const auto online = ask("get_online_players");
        // An invalidation (a sign-out above all) while the replies were coming leaves them
        // stale: they are dropped, and the next frame loads again.
        if (social.friends_generation.load() != generation) {
            social.friends_refreshing = false;
            return;
        }
        apply_friend_replies(social, friends, requests, online);
        social.friends_last_fetch = client.clock.epoch_seconds();
        clear_refresh_message(social);
    } catch (const std::exception& error) {
        set_refresh_message(social, std::string("Friends unavailable: ") + error.what());
    }
    social.friends_refreshing = false;
}

}  // namespace

void invalidate_friend_caches(SocialState& social) {
    // A load already under way compares this number with the one it was started with.
    ++social.friends_generation;
    social.friends_cache.set(Json::array());
    social.friend_incoming_cache.set(Json::array());
    social.friend_outgoing_cache.set(Json::array());
    social.online_players_cache.set(Json::array());
    social.friend_search_results.set(Json::array());
    social.friend_search_last_query.set("");
    // Zero stands for "not fetched", which makes the next refresh due whatever the interval.
    social.friends_last_fetch = 0.0;
}

// Each reply is judged separately: one that failed leaves its own list as it was, and the others
// are still stored.
void apply_friend_replies(SocialState& social, const std::optional<Json>& friends,
                          const std::optional<Json>& requests, const std::optional<Json>& online) {
    if (social_reply_ok(friends)) {
        social.friends_cache.set(reply_list(*friends, "friends"));
    }
    if (social_reply_ok(requests)) {
        social.friend_incoming_cache.set(reply_list(*requests, "incoming"));
        social.friend_outgoing_cache.set(reply_list(*requests, "outgoing"));
    }
    if (social_reply_ok(online)) {
        social.online_players_cache.set(reply_list(*online, "players"));
    }
}

void refresh_friend_data(Client& client, bool force) {
    SocialState& social = client.social;
    if (!client.backend.logged_in()) {
        set_refresh_message(social, "Login required");
        return;
    }
    const double last = social.friends_last_fetch.load();
    if (!force && last != 0.0 && client.clock.epoch_seconds() - last < FRIENDS_REFRESH_INTERVAL) {
        return;
    }
    if (social.friends_refreshing.exchange(true)) {
        return;
    }
    const std::uint64_t generation = social.friends_generation.load();
    const Json auth = player_auth_payload(client);
    try {
        client.online.tasks.run(
            [&client, generation, auth] { load_friend_data(client, generation, auth); });
    } catch (const std::exception& error) {
        social.friends_refreshing = false;
        log_exception("Failed to start the friends refresh", error);
    }
}

}  // namespace kelvaro
