#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

inline constexpr double SOCIAL_REQUEST_TIMEOUT = 4.0;  // seconds

// One social request with the player's auth pair and `fields`; what ws_request returns
// (null: no reply in time), errors thrown as ws_request throws them.
std::optional<Json> send_social_request(Client& client, const std::string& type,
                                        const Json& fields = Json::object());

// What a social request sent in the background came back with.
struct SocialAnswer {
    std::optional<Json> reply;  // none: no reply in time
    std::string error;          // what went wrong when the request itself failed
};

// Sends the request on a background task with the auth pair of the player signed in now; `take`
// gets the answer on the main thread (through the inbox), unless another player has signed in
// since. Throws what starting the task throws.
void ask_social(Client& client, const std::string& type, const Json& fields,
                std::function<void(SocialAnswer)> take);

bool social_reply_ok(const std::optional<Json>& reply);
// The reply's text `msg`, or `fallback` when it has none (or no reply came).
std::string reply_msg_or(const std::optional<Json>& reply, const std::string& fallback);
// The list under `key`; an empty list when missing or not a list.
Json reply_list(const Json& reply, const char* key);

}  // namespace kelvaro
