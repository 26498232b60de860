/*
 * Sends player searches and friend requests to the backend and leaves the outcome in client.social
 * as lists and message texts. Exceptions thrown while sending become messages too, so callers need
 * not catch them. A successful friend action also drops the cached lists and forces a reload. A
 * pressed relationship button goes through relationship_button, whose label decides between
 * sending a request and accepting one; accepting takes the request's id from the incoming cache,
 * so it works only for requests already loaded.
 */
#include "social/friend_actions.h"

#include <exception>

#include "backend/login.h"
#include "core/client.h"
#include "platform/text.h"
#include "social/friend_caches.h"
#include "social/social_requests.h"

namespace kelvaro {

void search_players_sync(Client& client, bool force) {
    SocialState& social = client.social;
    const std::string query = trim(social.friend_search_query);
    if (query.empty()) {
        social.friend_search_results.set(Json::array());
        // The remembered query goes too, so typing the same text again after clearing the box runs
        // a new search.
        social.friend_search_last_query.set("");
        social.friend_search_message.clear();
        return;
    }
    // The last query is stored only after a good reply, so a failed search is tried again on the
    // next call even without force.
    if (!force && query == social.friend_search_last_query.get()) {
        return;
    }
    if (!client.backend.logged_in()) {
        social.friend_search_message = "Login required";
        return;
    }
    try {
        const auto reply =
            send_social_request(client, "search_players", {{"query", query}, {"limit", 10}});
        if (social_reply_ok(reply)) {
            Json players = reply_list(*reply, "players");
            // The emptiness test must come before the next line, which moves the list away.
            social.friend_search_message = players.empty() ? "No matching players" : "";
            social.friend_search_results.set(std::move(players));
            social.friend_search_last_query.set(query);
        } else {
            social.friend_search_results.set(Json::array());
            social.friend_search_message = reply_msg_or(reply, "Search failed");
        }
    } catch (const std::exception& error) {
        // The old hits are dropped so that they do not stand as the answer to the new query.
        social.friend_search_results.set(Json::array());
        social.friend_search_message = std::string("Search failed: ") + error.what();
    }
}

bool friend_action(Client& client, const std::string& action,
                   const std::optional<std::string>& target,
                   const std::optional<Json>& request_id) {
    SocialState& social = client.social;
    Json fields = Json::object();
    // A field that was not given is left out of the request altogether, not sent as null.
    if (target) {
        fields["target"] = *target;
    }
    if (request_id) {
        fields["request_id"] = *request_id;
    }
    try {
        const auto reply = send_social_request(client, action, fields);
        if (social_reply_ok(reply)) {
            social.friends_message.set(reply_msg_or(reply, "Friend system updated"));
            // Invalidating comes before the reload, so the reload starts from the new generation.
            // If a refresh is already running, the forced one is turned away, but the running one
            // then does not record its fetch time and the next refresh loads again.
            invalidate_friend_caches(social);
            refresh_friend_data(client, true);
            return true;
        }
        social.friends_message.set(reply_msg_or(reply, "Action failed"));
    } catch (const std::exception& error) {
        social.friends_message.set(std::string("Action failed: ") + error.what());
    }
    return false;
}

bool accept_request_from(Client& client, const std::string& name) {
    // The loop works on its own copy, because a successful friend_action empties this cache.
    const Json incoming = client.social.friend_incoming_cache.get();
    for (const auto& request : incoming) {
        // The object test matters for an empty name: a malformed entry also yields "", so the two
        // would match.
        if (_profile_name_from_request(request, "incoming") == name && request.is_object() &&
            request.contains("id")) {
            return friend_action(client, "accept_friend_request", std::nullopt, request["id"]);
        }
    }
    return false;
}

std::string _relationship_label(const std::string& value) {
    return relationship_button(value).label;
}

RelationshipButton relationship_button(const std::string& value) {
    if (value == "request_received") {
        return {"Accept", true};
    }
    if (value == "request_sent") {
        return {"Sent", false};
    }
    if (value == "friends") {
        return {"Friends", false};
    }
    if (value == "self") {
        return {"You", false};
    }
    // A value not listed above, the empty string included, is treated as a stranger and gets a
    // working "Add Friend".
    return {"Add Friend", true};
}

std::string _profile_name_from_request(const Json& request, const std::string& direction) {
    if (!request.is_object()) {
        return "";
    }
    const auto side = request.find(direction == "incoming" ? "from" : "to");
    if (side == request.end() || !side->is_object()) {
        return "";
    }
    return text_field(*side, "username");
}

void press_relationship(Client& client, const std::string& relationship, const std::string& name) {
    const RelationshipButton button = relationship_button(relationship);
    if (!button.enabled) {
        return;
    }
    // The label doubles as the switch here, so changing the "Accept" text in relationship_button
    // alone would make this send a new request.
    if (button.label == "Accept") {
        accept_request_from(client, name);
    } else {
        friend_action(client, "send_friend_request", name);
    }
}

}  // namespace kelvaro
