#include "core/main_thread_inbox.h"

namespace kelvaro {

std::size_t MainThreadInbox::drain() {
    std::deque<std::unique_ptr<Envelope>> now;
    {
        MutexLock lock(mutex_);
        now.swap(queue_);
    }
    // Delivered outside the lock: a receiver may post again.
    for (auto& envelope : now) {
        envelope->deliver();
    }
    return now.size();
}

void MainThreadInbox::clear() {
    MutexLock lock(mutex_);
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
