/*
 * Keeps named threads in a map under one mutex and offers a sleep that a stop request cuts short.
 * Stopping is cooperative: stop_all waits in its join until each body has noticed its token and
 * returned.
 */
#include "core/background_threads.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/client_logging.h"

namespace kelvaro {

bool BackgroundThreads::start_once(const std::string& name, const std::string& failure_message,
                                   std::function<void(std::stop_token)> body) {
    MutexLock lock(mutex_);
    // A body that has returned keeps its entry, so its name is free again only after stop_all.
    if (threads_.contains(name)) {
        return false;
    }
    try {
        threads_.emplace(name, std::jthread([name, body = std::move(body)](std::stop_token stop) {
                             // An exception leaving the thread function would end the process
                             // through std::terminate.
                             try {
                                 body(stop);
                             } catch (const std::exception& error) {
                                 log_exception("Background thread " + name + " failed", error);
                             }
                         }));
        return true;
    } catch (const std::exception& error) {
        log_exception(failure_message, error);
        return false;
    }
}

bool BackgroundThreads::started(const std::string& name) const {
    MutexLock lock(mutex_);
    return threads_.contains(name);
}

void BackgroundThreads::stop_all() {
    std::map<std::string, std::jthread> stopping;
    {
        // The joins run on the swapped-out map with the mutex free, so a finishing body that calls
        // started() can't deadlock.
        MutexLock lock(mutex_);
        stopping.swap(threads_);
    }
    for (auto& [name, thread] : stopping) {
        thread.request_stop();
    }
    for (auto& [name, thread] : stopping) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

bool sleep_unless_stopped(const std::stop_token& stop, std::chrono::milliseconds duration) {
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    // Nothing else notifies: the wait ends at the stop request or the timeout.
    stopped.wait_for(lock, stop, duration, [] { return false; });
    return stop.stop_requested();
}

}  // namespace kelvaro
