#pragma once

#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// The logged-in nickname; empty text when nobody is.
std::string lobby_nickname(Client& client);

// `fields` plus the auth pair (`username` = the nickname, `token`), which every lobby message
// carries: the backend acts only as the token's player.
Json lobby_payload(Client& client, Json fields);

// One lobby message with the auth pair added. Throws as `ws_request` does; none when no reply
// came in time.
std::optional<Json> send_lobby_request(Client& client, const std::string& type, Json fields,
                                       double timeout);

// A reply whose `status` is "ok".
bool reply_ok(const std::optional<Json>& reply);
// The reply's `msg` when it has one as text.
std::optional<std::string> reply_msg(const std::optional<Json>& reply);

}  // namespace kelvaro
