#pragma once

namespace kelvaro {

class Client;

// Plugs in what the screens subsystem provides (the `PlayScreenPort` and its screens).

// The play screen, the scenery hitboxes of its map worlds and the game-over screen.
void install_play_screens(Client& client);
// The main menu, the map choice and the pause screen.
void install_menu_screens(Client& client);
// Both of the above.
void wire_screens(Client& client);

}  // namespace kelvaro
