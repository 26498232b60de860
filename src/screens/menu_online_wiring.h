#pragma once

namespace kelvaro {

class Client;

// Connects the menus and the event routing to the online session: the announcement fetch,
// sign-out, and the list of players online on this client.
void connect_menus_to_online(Client& client);

}  // namespace kelvaro
