#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kelvaro::server {

// Runs `work` every `interval` on a thread of its own until destroyed; a stop wakes the wait
// at once. A failing pass is logged ("{failure}: {what}") and the next one runs as usual.
class PeriodicTask {
  public:
    PeriodicTask(std::chrono::milliseconds interval, std::string failure,
                 std::function<void()> work);
    PeriodicTask(const PeriodicTask&) = delete;
    PeriodicTask& operator=(const PeriodicTask&) = delete;

  private:
    std::jthread thread_;
};

}  // namespace kelvaro::server
