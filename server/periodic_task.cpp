/*
 * Runs a piece of work over and over on one thread, waiting a full interval before the first pass
 * and after each one ends. A stop request cuts the wait short, but a pass already running finishes
 * first.
 */
#include "server/periodic_task.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include "server/server_log.h"

namespace kelvaro::server {

PeriodicTask::PeriodicTask(std::chrono::milliseconds interval, std::string failure,
                           std::function<void()> work)
    : thread_(
          [interval, failure = std::move(failure), work = std::move(work)](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              while (!stop.stop_requested()) {
                  // The predicate is always false, so a spurious wake-up goes back to waiting.
                  wake.wait_for(lock, stop, interval, [] { return false; });
                  if (stop.stop_requested()) {
                      return;
                  }
                  try {
                      work();
                  } catch (const std::exception& error) {
                      server_log_error(failure + ": " + error.what());
                  }
              }
          }) {}

}  // namespace kelvaro::server
