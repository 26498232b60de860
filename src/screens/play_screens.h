#pragma once

namespace kelvaro {

class Client;

// Plugs the play screen, the scenery hitboxes of its map worlds and the game-over screen
// into the shell.
void install_play_screens(Client& client);

}  // namespace kelvaro
