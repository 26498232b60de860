#include "server/push/operator_event_watcher.h"

#include <condition_variable>
#include <mutex>

#include "server/push/ban_notifier.h"
#include "server/server_log.h"

namespace kelvaro::server {

OperatorEventWatcher::OperatorEventWatcher(ServerServices& services,
                                           std::chrono::milliseconds interval)
    : services_(services), last_id_(services.events.last_operator_event_id()), interval_(interval) {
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
                poll_once();
            } catch (const std::exception& error) {
                server_log_error(std::string("operator changes could not be read: ") +
                                 error.what());
            }
        }
    });
}

OperatorEventWatcher::~OperatorEventWatcher() {
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void OperatorEventWatcher::poll_once() {
    for (const auto& event : services_.events.operator_events_after(last_id_, 100)) {
        last_id_ = event.id;
        if (event.kind == "ban") {
            notify_ban(services_, event.username);
        }
    }
}

}  // namespace kelvaro::server
