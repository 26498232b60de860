#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/mutex.h"

namespace kelvaro {

// The long-running threads of the client, each started at most once. Every thread gets a
// stop token; `stop_all` asks them to stop and joins them, so a client can be started and
// torn down repeatedly in one process.
class BackgroundThreads {
  public:
    BackgroundThreads() = default;
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;
    ~BackgroundThreads() { stop_all(); }

    // Starts `body` under `name` unless a thread of that name was started already. When the
    // thread cannot be created, logs `failure_message` and returns false.
    bool start_once(const std::string& name, const std::string& failure_message,
                    std::function<void(std::stop_token)> body);
    bool started(const std::string& name) const;
    void stop_all();

  private:
    mutable Mutex mutex_;
    std::map<std::string, std::jthread> threads_ GUARDED_BY(mutex_);
};

// Waits `duration`, or less when a stop is requested first; true when stopped. The thread
// blocks on the token instead of waking to look at it, so a waiting loop costs nothing.
bool sleep_unless_stopped(const std::stop_token& stop, std::chrono::milliseconds duration);

}  // namespace kelvaro
