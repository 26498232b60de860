#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>

#include "platform/mutex.h"

namespace kelvaro {

// The input loop of a match the backend runs itself: at most one at a time. A loop that
// finds its match over ends itself through `go_on`, under the same lock a start takes, so a
// start either finds the loop still running (and that loop serves the new match) or finds it
// ended and starts the next one: never two at once, never a match without a loop.
class RelayInputThread {
  public:
    RelayInputThread() = default;
    RelayInputThread(const RelayInputThread&) = delete;
    RelayInputThread& operator=(const RelayInputThread&) = delete;
    ~RelayInputThread() { stop(); }

    // Starts `body` on a thread of its own unless a loop is running; false then, or when no
    // thread can be made.
    bool start(std::function<void(std::stop_token)> body);
    // Asked by the loop before each round: `still_playing` is read under the start lock; when
    // it says no, the loop counts as ended and must return.
    bool go_on(const std::function<bool()>& still_playing);
    // Asks the loop to stop and joins it. Not from the loop's own thread.
    void stop();

    bool running() const;
    // How many loops have been started so far.
    std::uint64_t loops_started() const;

  private:
    mutable Mutex mutex_;
    std::jthread thread_ GUARDED_BY(mutex_);
    bool running_ GUARDED_BY(mutex_) = false;
    std::uint64_t starts_ GUARDED_BY(mutex_) = 0;
};

// This client's side of a match the backend runs (`Client::relay`); the wave counters the
// play screen shows live in `PlayScreenState`, the flags in `GameSession::match`.
struct RelayMatchState {
    // The server whose match the input loop serves (a later start of the same loop updates it).
    std::atomic<std::int64_t> server_id{0};
    // Arrival of the last pushed state (seconds since the epoch); 0 before any.
    std::atomic<double> last_backend_match_state_time{0.0};
    // `backend_match_input_thread`.
    RelayInputThread input_loop;
};

}  // namespace kelvaro
