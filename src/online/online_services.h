#pragma once

#include "online/push_listener.h"

namespace kelvaro {

class Client;

// Plugs the online session into the shell: backend addresses from the deployment settings,
// the coin ledger, availability checks, login, banned and outage screens, progress and
// session hooks, settings load, and the long-running services (ping loop, push listener,
// coin refresh loop) started by `prepare_main`. Call after `start_client`.
void install_online_services(Client& client, PushHooks push_hooks = {});

// The coin refresh loop body: every 20 s, a forced kill flush while playing, then a refresh.
void _coins_auto_sync_loop(Client& client, std::stop_token stop, double interval = 20.0);

}  // namespace kelvaro
