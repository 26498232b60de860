/*
 * Posts JSON bodies to one configured HTTP address from a worker thread, so callers only pay for a
 * queue insert. The constructor splits the address into the base and path that the worker reads,
 * enqueue() adds a body under the mutex and wakes the worker, and run() takes the oldest body and
 * sends it with the mutex released. A post that fails is logged and not tried again.
 */
#include "server/webhook_forwarder.h"

#include <stdexcept>

#include "net/http_client.h"
#include "net/url.h"
#include "server/server_log.h"

namespace kelvaro::server {

WebhookForwarder::WebhookForwarder(const std::string& address) {
    if (address.empty()) {
        return;
    }
    const auto url = parse_url(address);
    if (!url || (url->scheme != "http" && url->scheme != "https")) {
        throw std::invalid_argument("the webhook address must be an http or https URL");
    }
    const bool v6 = url->host.find(':') != std::string::npos;
    base_ = url->scheme + "://" + (v6 ? "[" + url->host + "]" : url->host) + ":" +
            std::to_string(url->port);
    path_ = url->target.empty() ? "/" : url->target;
    enabled_ = true;
    // Started last, because run() reads base_ and path_ without the mutex.
    worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

WebhookForwarder::~WebhookForwarder() {
    if (worker_.joinable()) {
        worker_.request_stop();
        wake_.notify_all();
        worker_.join();
    }
}

bool WebhookForwarder::enqueue(Json body) {
    if (!enabled_) {
        return false;
    }
    {
        MutexLock lock(mutex_);
        if (pending_.size() >= MAX_PENDING) {
            ++dropped_;
            return false;
        }
        pending_.push_back(std::move(body));
    }
    wake_.notify_one();
    return true;
}

std::size_t WebhookForwarder::dropped() const {
    MutexLock lock(mutex_);
    return dropped_;
}

void WebhookForwarder::run(std::stop_token stop) {
    for (;;) {
        Json body;
        {
            UniqueMutexLock lock(mutex_);
            // Once a stop is requested, the wait returns whether anything is pending, so bodies
            // already queued are still posted before the thread ends and the destructor's join()
            // waits for them.
            if (!wake_.wait(lock.native(), stop,
                            [this]() REQUIRES(mutex_) { return !pending_.empty(); })) {
                return;
            }
            body = std::move(pending_.front());
            pending_.pop_front();
        }
        try {
            HttpRequestOptions options;
            options.timeout_seconds = 5.0;
            options.max_body_bytes = 64 * 1024;
            const auto reply = http_post_json(
                base_, path_, body.dump(-1, ' ', false, Json::error_handler_t::replace), options);
            if (reply.status < 200 || reply.status >= 300) {
                server_log_warning("game event webhook answered HTTP " +
                                   std::to_string(reply.status));
            }
        } catch (const std::exception&) {
            // The error text may name the address, which stays out of the log.
            server_log_warning("game event webhook could not be reached");
        }
    }
}

}  // namespace kelvaro::server
