#pragma once

#include <cstdint>

#include "multiplayer/relay_input_pacer.h"
#include "platform/json_store.h"

namespace kelvaro {

class Client;
struct BackendAddresses;

// The local player as the main loop last published it (keys by the bindings, fire with the
// held left button, the pointer; the window centre until one is known). While the pause box is
// open no key is down and nothing fires.
RelayInput current_relay_input(const Client& client);

// The payload of one "match_input": `server_id`, the auth pair (an empty name when nobody is
// logged in), the five inputs and the pointer in window pixels.
Json relay_input_payload(const Client& client, std::int64_t server_id, const RelayInput& input);

// Over the push connection, only while it is open and identified under the current nickname:
// one envelope with a new id, no reply awaited. True when it went out.
bool send_relay_input_push(Client& client, const Json& payload);

// Through a request of its own, waiting at most RELAY_RPC_TIMEOUT; the reply's content is not
// read. True when a reply came; failures are logged.
bool send_relay_input_rpc(const BackendAddresses& backend, const Json& payload);

// One round of the input loop: the current input, paced, sent one way or the other.
RelaySend relay_input_round(Client& client, RelayInputPacer& pacer, std::int64_t server_id);

// `_start_backend_match_input_loop(server_id)`: the loop on its own thread, unless one is still
// running (which then serves this match). It runs while the match is relayed and the state is
// PLAYING, one round every 1/30 s. False when no new loop was started.
bool _start_backend_match_input_loop(Client& client, std::int64_t server_id);

}  // namespace kelvaro
