#pragma once

#include <stop_token>

namespace kelvaro {

class Client;

// One availability check: on the calling thread when `initial_check` (timeout 2), else on a
// background task (timeout 3) that the caller does not wait for; skipped within 3 seconds of
// the last one unless initial. True when the initial check got a reply.
bool check_backend_connection(Client& client, bool initial_check = false);
// The login path's check; sets the server status. True when reachable and not in maintenance.
bool check_server_status(Client& client);
// Every 1.5 s until stopped: the round trip shown as "Ping: {n}ms".
void _network_ping_loop(Client& client, std::stop_token stop, double interval = 1.5);
// The main menu's announcement, fetched at most every 30 seconds (on the calling thread).
void load_menu_announcement(Client& client);

}  // namespace kelvaro
