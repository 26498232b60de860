/*
 * Hands posted messages to their receivers: `drain` takes the whole queue in one swap under the
 * lock, then runs the receivers on the calling thread.
 */
#include "core/main_thread_inbox.h"

#include <string>

#include "platform/client_logging.h"

namespace kelvaro {

std::size_t MainThreadInbox::drain() {
    std::deque<std::unique_ptr<Envelope>> now;
    std::size_t newly_dropped = 0;
    {
        MutexLock lock(mutex_);
        now.swap(queue_);
        // Only drops since the last drain are logged: with 10 dropped in all and 7 reported, the
        // warning says 3.
        newly_dropped = dropped_ - dropped_reported_;
        dropped_reported_ = dropped_;
    }
    if (newly_dropped > 0) {
        log_warning("The game's thread was held up: " + std::to_string(newly_dropped) +
                    " message(s) of background threads were dropped");
    }
    // Delivered outside the lock: a receiver may post again.
    for (auto& envelope : now) {
        envelope->deliver();
    }
    return now.size();
}

void MainThreadInbox::clear() {
    MutexLock lock(mutex_);
    // The drop counters stay, so the next drain still reports earlier drops.
    queue_.clear();
}

std::size_t MainThreadInbox::waiting() const {
    MutexLock lock(mutex_);
    return queue_.size();
}

std::size_t MainThreadInbox::dropped() const {
    MutexLock lock(mutex_);
    return dropped_;
}

}  // namespace kelvaro
