#pragma once

#include <stop_token>

namespace kelvaro {

class Client;

// The admin HTTP API on the configured address and port, until `stop`: its routes
// (admin_api_routes.h), each request on a thread of its own. A port that cannot be had leaves
// one log line and the game running without the API. The bound port is published in
// `client.staff->admin_api_port` while it listens.
void run_admin_api(Client& client, std::stop_token stop);

// Starts `run_admin_api` on a background thread of the client (once).
void start_admin_api(Client& client);

}  // namespace kelvaro
