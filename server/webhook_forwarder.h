#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "platform/json_store.h"
#include "platform/mutex.h"

namespace kelvaro::server {

// Forwards game events to the operator's webhook address (a Discord-style JSON post with
// `content`) from one thread of its own, so a slow webhook never holds up a request. The
// address is a secret of the deployment: it is never logged. At most MAX_PENDING posts wait;
// beyond that new ones are dropped and counted.
class WebhookForwarder {
  public:
    static constexpr std::size_t MAX_PENDING = 256;

    // An empty address disables forwarding. Throws std::invalid_argument for an address that
    // is not an http(s) URL.
    explicit WebhookForwarder(const std::string& address);
    ~WebhookForwarder();
    WebhookForwarder(const WebhookForwarder&) = delete;
    WebhookForwarder& operator=(const WebhookForwarder&) = delete;

    bool enabled() const { return enabled_; }
    // False when forwarding is off or the queue is full.
    bool enqueue(Json body);
    std::size_t dropped() const;

  private:
    void run(std::stop_token stop);

    bool enabled_ = false;
    std::string base_;  // scheme://host:port
    std::string path_;
    mutable Mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Json> pending_ GUARDED_BY(mutex_);
    std::size_t dropped_ GUARDED_BY(mutex_) = 0;
    std::jthread worker_;
};

}  // namespace kelvaro::server
