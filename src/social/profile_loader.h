#pragma once

#include <string>

namespace kelvaro {

class Client;

// Shows the profile screen for `username` ("Loading profile..." at once) and loads the profile
// on a background task; its answer comes through the main-thread inbox and is kept only while
// that profile is still the one shown (the failure's text otherwise, on the screen). `note`,
// when given, is the screen's message once the profile is in (an action's outcome). False,
// with nothing changed, for an empty name.
bool open_profile(Client& client, const std::string& username, std::string note = "");

}  // namespace kelvaro
