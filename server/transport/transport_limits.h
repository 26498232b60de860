#pragma once

#include <chrono>
#include <cstddef>

namespace kelvaro::server {

// Every bound the transport keeps (the README lists them with these numbers).
struct TransportLimits {
    std::size_t max_frame_bytes = 1 << 20;  // one WebSocket message, fragments together
    std::size_t max_http_header_bytes = 8 * 1024;
    std::size_t max_http_body_bytes = 64 * 1024;
    // 0: the open-files limit less 64 (kept for the database and the like), at most 20,000.
    std::size_t max_connections = 0;
    std::size_t max_connections_per_address = 64;  // IPv6: per /64
    std::size_t max_requests_in_flight = 16;       // per connection; reading pauses beyond
    std::size_t max_queued_frames = 256;           // per connection, waiting to be written
    std::size_t max_queued_bytes = 1 << 20;        // per connection; beyond either: dropped
    std::size_t max_unfinished_bytes = 256 << 20;  // unfinished frames, all connections
    // From the first byte of a WebSocket message (or control frame) to its last.
    std::chrono::milliseconds frame_deadline{10'000};
    // From accepting the connection (or answering its previous request) to the last byte of
    // the next HTTP request, the /ws upgrade included; so also the keep-alive idle time.
    std::chrono::milliseconds request_deadline{10'000};
    std::chrono::milliseconds tls_handshake_deadline{10'000};
    // Queued frames must all be written within this once the peer stops taking them.
    std::chrono::milliseconds write_deadline{20'000};
    // A WebSocket that receives nothing is pinged at half this and closed at all of it.
    std::chrono::milliseconds idle_timeout{120'000};
};

}  // namespace kelvaro::server
