/*
 * Owns the threads of the peer-match roles and ties each start to a stop count, so a start whose
 * caller began before the last `stop_all` is refused instead of leaving a thread behind.
 */
#include "multiplayer/peer_match_state.h"

#include <exception>

#include "platform/client_logging.h"

namespace kelvaro {

std::uint64_t PeerMatchThreads::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

bool PeerMatchThreads::start(std::uint64_t generation, std::function<void(std::stop_token)> body) {
    std::lock_guard lock(mutex_);
    // A caller that read 4, was overtaken by a `stop_all` that made it 5, and now passes 4 gets
    // false.
    if (generation != generation_) {
        return false;
    }
    try {
        threads_.emplace_back([body = std::move(body)](std::stop_token stop) {
            try {
                body(stop);
            } catch (const std::exception& error) {
                log_exception("Peer match thread failed", error);
            }
        });
        return true;
    } catch (const std::exception& error) {
        log_exception("Failed to start a peer match thread", error);
        return false;
    }
}

void PeerMatchThreads::stop_all() {
    std::vector<std::jthread> stopping;
    {
        std::lock_guard lock(mutex_);
        generation_ += 1;
        // Swapped out under the lock but joined outside it: a thread that is being waited for may
        // still call `generation` or `start`, which need the mutex.
        stopping.swap(threads_);
    }
    const auto self = std::this_thread::get_id();
    // The stop goes to all of them before the first join, so they wind down side by side.
    for (auto& thread : stopping) {
        thread.request_stop();
    }
    for (auto& thread : stopping) {
        if (thread.get_id() == self) {
            std::lock_guard lock(mutex_);
            threads_.push_back(std::move(thread));  // joined by the next stop
        } else if (thread.joinable()) {
            thread.join();
        }
    }
}

}  // namespace kelvaro
