#include "server/housekeeping.h"

#include <condition_variable>
#include <mutex>

#include "server/server_log.h"

namespace kelvaro::server {

Housekeeping::Housekeeping(ServerServices& services, std::chrono::milliseconds interval)
    : services_(services), interval_(interval) {
    thread_ = std::jthread([this](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            wake.wait_for(lock, stop, interval_, [] { return false; });
            if (stop.stop_requested()) {
                return;
            }
            try {
                run_once();
            } catch (const std::exception& error) {
                server_log_error(std::string("history could not be pruned: ") + error.what());
            }
        }
    });
}

Housekeeping::~Housekeeping() {
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Housekeeping::run_once() {
    const double now = services_.clock.epoch_seconds();
    services_.game_sessions.close_idle(now);
    services_.game_sessions.prune(now);
    services_.events.prune(now);
    services_.sessions.expire(now);
}

}  // namespace kelvaro::server
