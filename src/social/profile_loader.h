#pragma once

#include <string>

namespace kelvaro {

class Client;

// Loads `username`'s profile (blocking up to 4 s) and shows the profile screen, also when
// the load fails. False, with nothing changed, for an empty name.
bool open_profile(Client& client, const std::string& username);

}  // namespace kelvaro
