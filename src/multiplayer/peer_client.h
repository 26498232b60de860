#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "net/tcp_stream.h"
#include "platform/json_store.h"

namespace kelvaro {

class Client;

inline constexpr int MATCH_MAX_RETRIES = 3;  // after the first attempt
inline constexpr std::chrono::milliseconds MATCH_CONNECT_TIMEOUT{3000};
inline constexpr std::chrono::milliseconds MATCH_RETRY_PAUSE{1000};

// `_connect_thread(info)`: up to four attempts at the host's address (the host itself counts
// as connected), then PLAYING with the client loops running, or the failure path
// (`match_connect_failed`; back to the lobby when it still answers, else the server list).
void run_connect_step(Client& client, const Json& info, std::uint64_t generation,
                      std::stop_token stop);

// `_start_client_network_loop(s)`: this client plays through `stream`; sends "join" and
// starts the receive and send loops. False when the loops could not be started.
bool start_client_network_loop(Client& client, std::shared_ptr<TcpStream> stream,
                               std::uint64_t generation);

}  // namespace kelvaro
