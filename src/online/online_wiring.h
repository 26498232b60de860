#pragma once

#include "online/push_listener.h"

namespace kelvaro {

class Client;

// Plugs in everything the online session provides (`OnlineSession` as the run's
// `OnlineRunPort`, the shell's `OnlineServicesPort` and the menu's `MenuAccountPort`): backend
// addresses from the deployment settings, the coin ledger, availability checks, login, sign-out,
// banned and outage screens, progress and session hooks, settings load, chat, map events, the menu
// announcement, and the long-running services (ping loop, push listener acting through
// `push_ports`, coin refresh loop) that `prepare_main` starts. Call after `start_client`.
void wire_online(Client& client, PushPorts push_ports = {});

// The coin refresh loop body: every 20 s, a forced kill flush while playing, then a refresh.
void _coins_auto_sync_loop(Client& client, std::stop_token stop, double interval = 20.0);

}  // namespace kelvaro
