#pragma once

#include <string>

namespace kelvaro {

class Client;

struct CredentialCheck {
    bool ok = false;
    std::string message;  // the login's own success or failure text
};

// Checks a name and password with the backend ("player_verify" with this machine's device
// identifier), as the login screen does, for the admin API's "/login" route. Unlike the login
// screen it leaves the running client alone: the held record, the screen (a banned account
// does not open the ban screen), nothing is drawn and nothing waits for the player.
CredentialCheck check_credentials(Client& client, const std::string& user,
                                  const std::string& password);

}  // namespace kelvaro
