/*
 * Holds at most one input loop and lets `running_`, not the thread handle, decide whether there is
 * one: `start` sets it, `go_on` and `stop` clear it, always under the mutex.
 */
#include "multiplayer/relay_match_state.h"

#include <exception>

#include "platform/client_logging.h"

namespace kelvaro {

bool RelayInputThread::start(std::function<void(std::stop_token)> body) {
    // Declared outside the locked block so that, when no new thread can be made, its destructor
    // joins the old loop after the mutex is released.
    std::jthread ended;
    {
        MutexLock lock(mutex_);
        if (running_) {
            return false;
        }
        ended = std::move(thread_);  // returned from its last `go_on`, or never started
        try {
            thread_ = std::jthread([body = std::move(body)](std::stop_token stop) {
                try {
                    body(stop);
                } catch (const std::exception& error) {
                    log_exception("Backend match input loop failed", error);
                }
            });
        } catch (const std::exception& error) {
            log_exception("Failed to start the backend match input loop", error);
            return false;
        }
        // Still under the lock the new thread needs for its first `go_on`; set after the release,
        // it could be read as false and end the loop at once.
        running_ = true;
        starts_ += 1;
    }
    // Outside the lock: the old loop may still be on its way out of `go_on`.
    if (ended.joinable()) {
        ended.join();
    }
    return true;
}

bool RelayInputThread::go_on(const std::function<bool()>& still_playing) {
    MutexLock lock(mutex_);
    if (!still_playing()) {
        running_ = false;
    }
    return running_;
}

void RelayInputThread::stop() {
    std::jthread stopping;
    {
        MutexLock lock(mutex_);
        // Moved out so the join runs without the mutex, which the loop may be waiting for in
        // `go_on`.
        stopping = std::move(thread_);
        running_ = false;
    }
    if (stopping.joinable()) {
        stopping.request_stop();
        stopping.join();
    }
}

bool RelayInputThread::running() const {
    MutexLock lock(mutex_);
    return running_;
}

std::uint64_t RelayInputThread::loops_started() const {
    MutexLock lock(mutex_);
    return starts_;
}

}  // namespace kelvaro
