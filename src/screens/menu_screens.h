#pragma once

namespace kelvaro {

class Client;

// Plugs the main menu, the map choice and the pause screen into the shell.
void install_menu_screens(Client& client);

}  // namespace kelvaro
