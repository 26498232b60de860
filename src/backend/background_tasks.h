#pragma once

#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "platform/mutex.h"

namespace kelvaro {

// Short-lived background work (availability checks, coin reports, refreshes): one thread per
// task, finished ones reaped on the next start, all joined by `join_all` so a client can be
// torn down cleanly. Tests switch on `synchronous` to run every task on the calling thread.
class BackgroundTasks {
  public:
    BackgroundTasks() = default;
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;
    ~BackgroundTasks() { join_all(); }

    void run(std::function<void()> task);
    void join_all();
    bool synchronous = false;

  private:
    struct Task {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    Mutex mutex_;
    std::list<Task> tasks_ GUARDED_BY(mutex_);
};

}  // namespace kelvaro
