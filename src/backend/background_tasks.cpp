/*
 * Runs each task on its own thread and keeps the threads in a list until they are joined. A task
 * sets its `done` flag as its last act, which lets a later `run` pick out the ended ones.
 */
#include "backend/background_tasks.h"

#include <atomic>
#include <exception>

#include "platform/client_logging.h"

namespace kelvaro {

namespace {

// An exception leaving a thread's function would terminate the process.
void run_guarded(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& error) {
        log_exception("Background task failed", error);
    } catch (...) {
        log_warning("Background task failed");
    }
}

}  // namespace

void BackgroundTasks::run(std::function<void()> task) {
    if (synchronous) {
        run_guarded(task);
        return;
    }
    // Declared before the lock and so destroyed after it: the joins happen with the mutex free.
    std::list<Task> finished;
    MutexLock lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (it->done->load()) {
            finished.splice(finished.end(), tasks_, it++);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    tasks_.push_back(Task{done, std::jthread([task = std::move(task), done] {
                              run_guarded(task);
                              done->store(true);
                          })});
    // `finished` joins here; those threads have already returned, so this does not wait.
}

void BackgroundTasks::join_all() {
    // The list is emptied under the lock but joined outside it, so a task still running can itself
    // call `run`.
    std::list<Task> all;
    {
        MutexLock lock(mutex_);
        all.swap(tasks_);
    }
    all.clear();
}

}  // namespace kelvaro
