#pragma once

namespace kelvaro {

class Client;

// One frame of the profile of `selected_profile_username`.
void draw_profile_screen(Client& client);

}  // namespace kelvaro
