#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// Searches for the trimmed query on a background task (the frame never waits for it); the
// answer comes back through the main-thread inbox and is kept only while the query is still
// the one typed. Unless forced, not again for the query whose results are held or asked for;
// while one search runs, a newer query waits for it and then goes out. An empty query clears
// the results and sends nothing.
void search_players(Client& client, bool force);

// Called on the main thread once a friend action's answer is in: whether it was done.
using FriendActionDone = std::function<void(bool ok)>;

// Sends `action` ("send_friend_request", "accept_friend_request", "decline_friend_request",
// "cancel_friend_request" or "remove_friend") with `target` and `request_id` when given, on a
// background task (the frame never waits for it). When the answer is in (main-thread inbox):
// the outcome is `friends_message`, a success invalidates and reloads the caches, then `done`.
// One action at a time: false (nothing sent) while one waits for its answer, and for an answer
// that comes after a sign-out nothing is done.
bool friend_action(Client& client, const std::string& action,
                   const std::optional<std::string>& target = std::nullopt,
                   const std::optional<Json>& request_id = std::nullopt,
                   FriendActionDone done = nullptr);

// Accepts the first incoming request from `name`; sends nothing when there is none.
bool accept_request_from(Client& client, const std::string& name, FriendActionDone done = nullptr);

// The relationship button's label and whether it acts: "Add Friend" and "Accept" do.
struct RelationshipButton {
    std::string label;
    bool enabled = false;
};
std::string _relationship_label(const std::string& value);
RelationshipButton relationship_button(const std::string& value);

// The `username` of the request's `from` object for "incoming", of its `to` object otherwise.
std::string _profile_name_from_request(const Json& request, const std::string& direction);

// Acts on a pressed relationship button for `name`: sends a request or accepts one.
void press_relationship(Client& client, const std::string& relationship, const std::string& name,
                        FriendActionDone done = nullptr);

}  // namespace kelvaro
