/*
 * Sends player searches and friend actions through `ask_social` and puts their answers into
 * `client.social`. Searches and actions each have an in-flight flag, set before sending and
 * cleared by the answer or by a failed send. A search asked for meanwhile is remembered and sent
 * afterwards, while a second action is refused. A successful action empties the friend caches and
 * forces a reload, so the lists show what the server holds.
 */
#include "social/friend_actions.h"

#include <exception>

#include "backend/login.h"
#include "core/client.h"
#include "platform/text.h"
#include "social/friend_caches.h"
#include "social/social_requests.h"
#include "social/social_state.h"

namespace kelvaro {

namespace {

// Main thread: a search's answer, kept only for the query still typed.
void take_search_answer(Client& client, const std::string& query, const SocialAnswer& answer) {
    // The in-flight flag must be cleared before the repeat at the end, or `search_players` would
    // only note another repeat and send nothing.
    SocialState& social = client.social;
    social.friend_search_in_flight = false;
    // If "ann" was sent and "anna" is typed by now, the answer for "ann" is dropped and "anna"
    // goes out below.
    if (query == trim(social.friend_search_query)) {
        if (!answer.error.empty()) {
            social.friend_search_results.set(Json::array());
            social.friend_search_message = "Search failed: " + answer.error;
        } else if (social_reply_ok(answer.reply)) {
            Json players = reply_list(*answer.reply, "players");
            social.friend_search_message = players.empty() ? "No matching players" : "";
            social.friend_search_results.set(std::move(players));
        } else {
            social.friend_search_results.set(Json::array());
            social.friend_search_message = reply_msg_or(answer.reply, "Search failed");
        }
    }
    // The text is read anew by the forced search, so a field emptied meanwhile clears the results
    // instead.
    if (social.friend_search_again) {
        social.friend_search_again = false;
        search_players(client, true);  // what was typed while this one ran
    }
}

// Main thread: a friend action's answer.
void take_friend_action_answer(Client& client, const SocialAnswer& answer,
                               const FriendActionDone& done) {
    // Cleared first, so that `done` can start another action.
    SocialState& social = client.social;
    social.friend_action_in_flight = false;
    bool ok = false;
    if (!answer.error.empty()) {
        social.friends_message.set("Action failed: " + answer.error);
    } else if (social_reply_ok(answer.reply)) {
        ok = true;
        social.friends_message.set(reply_msg_or(answer.reply, "Friend system updated"));
        // Also raises the generation, so a reload already under way drops its older replies. It
        // empties the search results and the last query too, which is why a caller showing them
        // searches again in `done`.
        invalidate_friend_caches(social);
        refresh_friend_data(client, true);
    } else {
        social.friends_message.set(reply_msg_or(answer.reply, "Action failed"));
    }
    // Runs for failures too, with false, and after the caches were emptied on success.
    if (done) {
        done(ok);
    }
}

}  // namespace

void search_players(Client& client, bool force) {
    SocialState& social = client.social;
    const std::string query = trim(social.friend_search_query);
    // A search still running does no harm here: its query no longer equals the empty text, so its
    // answer is dropped.
    if (query.empty()) {
        social.friend_search_results.set(Json::array());
        social.friend_search_last_query.set("");
        social.friend_search_message.clear();
        return;
    }
    // The last query is stored when it is sent, so this covers both results already held and a
    // search still running.
    if (!force && query == social.friend_search_last_query.get()) {
        return;
    }
    if (!client.backend.logged_in()) {
        social.friend_search_message = "Login required";
        return;
    }
    // Only the wish is kept, not the text: typing "a", "an", "ann" while one search runs costs one
    // more search, for "ann".
    if (social.friend_search_in_flight) {
        social.friend_search_again = true;
        return;
    }
    social.friend_search_in_flight = true;
    social.friend_search_last_query.set(query);
    try {
        // The query is captured by value so that the answer can be compared with what is typed
        // when it arrives.
        ask_social(
            client, "search_players", {{"query", query}, {"limit", 10}},
            [&client, query](SocialAnswer answer) { take_search_answer(client, query, answer); });
    } catch (const std::exception& error) {
        social.friend_search_in_flight = false;
        social.friend_search_message = std::string("Search failed: ") + error.what();
    }
}

// True means sent, not done; the outcome goes to `done`, which is not called when this returns
// false.
bool friend_action(Client& client, const std::string& action,
                   const std::optional<std::string>& target, const std::optional<Json>& request_id,
                   FriendActionDone done) {
    SocialState& social = client.social;
    if (social.friend_action_in_flight) {
        return false;  // one at a time: the lists it changes are reloaded first
    }
    // A target or id that was not given is left out of the message rather than sent as null.
    Json fields = Json::object();
    if (target) {
        fields["target"] = *target;
    }
    if (request_id) {
        fields["request_id"] = *request_id;
    }
    social.friend_action_in_flight = true;
    try {
        ask_social(client, action, fields, [&client, done = std::move(done)](SocialAnswer answer) {
            take_friend_action_answer(client, answer, done);
        });
    } catch (const std::exception& error) {
        social.friend_action_in_flight = false;
        social.friends_message.set(std::string("Action failed: ") + error.what());
        return false;
    }
    return true;
}

// Skips a request without an id and looks further. False also when the action itself was not sent,
// for example because another is waiting.
bool accept_request_from(Client& client, const std::string& name, FriendActionDone done) {
    const Json incoming = client.social->friend_incoming_cache.get();
    for (const auto& request : incoming) {
        if (_profile_name_from_request(request, "incoming") == name && request.is_object() &&
            request.contains("id")) {
            return friend_action(client, "accept_friend_request", std::nullopt, request["id"],
                                 std::move(done));
        }
    }
    return false;
}

std::string _relationship_label(const std::string& value) {
    return relationship_button(value).label;
}

// A value not listed here, the empty one included, gives an enabled "Add Friend".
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
    return {"Add Friend", true};
}

// For "incoming", {"from": {"username": "ann"}} gives "ann". A request or side that is missing or
// not an object gives an empty name.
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

void press_relationship(Client& client, const std::string& relationship, const std::string& name,
                        FriendActionDone done) {
    const RelationshipButton button = relationship_button(relationship);
    if (!button.enabled) {
        return;
    }
    // The label decides the action, so renaming "Accept" in `relationship_button` alone would turn
    // accepting into sending a new request.
    if (button.label == "Accept") {
        accept_request_from(client, name, std::move(done));
    } else {
        friend_action(client, "send_friend_request", name, std::nullopt, std::move(done));
    }
}

}  // namespace kelvaro
