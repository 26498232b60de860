#pragma once

namespace kelvaro {

class Client;

// Plugs the economy in: the Shop screen and its event handler, the redeem dialog and redeem
// hook of the main menu, and the summer hooks of a run and of the login flow.
void wire_shop(Client& client);

}  // namespace kelvaro
