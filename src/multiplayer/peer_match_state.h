#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/game_types.h"
#include "platform/guarded.h"
#include "platform/json_store.h"

namespace kelvaro {

class Client;

// Where a peer host listens and what it publishes. Tests keep both on the loopback address.
struct PeerMatchSettings {
    std::string bind_address = "0.0.0.0";  // every IPv4 address
    std::string advertised_host;  // empty: a non-loopback address of ours (`publishable_ipv4`)
    // A connection that has not sent its "join" by then is closed.
    std::chrono::milliseconds join_deadline{3000};
};

// The threads of this client's peer-match roles (host loop, connect step, receive and send
// loops). Unlike the long-running services they come and go with each match.
class PeerMatchThreads {
  public:
    PeerMatchThreads() = default;
    PeerMatchThreads(const PeerMatchThreads&) = delete;
    PeerMatchThreads& operator=(const PeerMatchThreads&) = delete;
    ~PeerMatchThreads() { stop_all(); }

    // Counts the calls of `stop_all`: a thread started for one match passes the count it
    // began with, so a stop that came in between is not undone by a late start.
    std::uint64_t generation() const;
    // Starts `body` unless `stop_all` ran since `generation`; false then, or when no thread
    // can be made.
    bool start(std::uint64_t generation, std::function<void(std::stop_token)> body);
    // Asks every thread to stop and joins them, except the thread calling (a match thread
    // that ends the match), which finishes on its own and is joined by the next call.
    void stop_all();

  private:
    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0;
    std::vector<std::jthread> threads_;
};

// The peer-match state that outlives one thread. The host's match itself lives in its loop;
// the flags are `GameSession::match`, the shared lists `GameSession::world`.
struct PeerMatchState {
    PeerMatchSettings settings;
    // The data of the last "match_start" of a peer match (null before any); kept after it.
    Guarded<Json> match_start_info{Json(nullptr)};
    // The host's tick counter; it goes on counting from one match to the next.
    std::atomic<std::int64_t> match_tick{0};
    PeerMatchThreads threads;
};

}  // namespace kelvaro
