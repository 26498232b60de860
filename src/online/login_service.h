#pragma once

#include <string>
#include <utility>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// The login request: (success, message). A banned account switches to BANNED and fails.
std::pair<bool, std::string> attempt_login(Client& client, const std::string& username,
                                           const std::string& password);
// Account creation: the "player_create" request to the backend (a blocking network call,
// not a local database write); the player is not logged in by it.
std::pair<bool, std::string> create_player_db_entry(Client& client, const std::string& username,
                                                    const std::string& password = "");

// The two ways a successful login fills the session (they differ on purpose: the button path
// keeps a locally stored score when the record has none, and honours a banned record).
void complete_login_by_enter(Client& client);
void complete_login_by_button(Client& client);

// Binds the push connection to the logged-in player once per username.
void _try_identify_persistent_ws(Client& client);

// {username, token} of the logged-in player plus `extra`.
Json player_auth_payload(const Client& client, const Json& extra = nullptr);

// Back to LOGIN with the session values reset.
void sign_out(Client& client);

}  // namespace kelvaro
