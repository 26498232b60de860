#pragma once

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

bool social_reply_ok(const std::optional<Json>& reply);
// The reply's text `msg`, or `fallback` when it has none (or no reply came).
std::string reply_msg_or(const std::optional<Json>& reply, const std::string& fallback);
// The list under `key`; an empty list when missing or not a list.
Json reply_list(const Json& reply, const char* key);

}  // namespace kelvaro
