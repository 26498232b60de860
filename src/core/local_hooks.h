#pragma once

namespace kelvaro {

class Client;

// Fills the run hooks this machine provides itself (`GameHooks::local`): sound through the
// audio state, the player sprite's colour, the key bindings and the login flag. A hook that
// is already set (a test's own) stays.
void wire_local_hooks(Client& client);

}  // namespace kelvaro
