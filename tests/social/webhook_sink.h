#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "platform/json_store.h"

namespace kelvaro::test {

// A loopback HTTP endpoint that records what is posted to it and answers `status`.
struct WebhookSink {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    int status = 204;
    std::mutex mutex;
    std::vector<Json> bodies;

    WebhookSink() {
        http.Post("/api/webhooks/1/secret-part",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      std::lock_guard lock(mutex);
                      bodies.push_back(Json::parse(request.body, nullptr, false));
                      response.status = status;
                  });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        // A stop before the loop runs would be lost and the join would wait for ever.
        while (!http.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~WebhookSink() {
        http.stop();
        thread.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(port) + "/api/webhooks/1/secret-part";
    }
    // The bodies posted so far, waiting up to ten seconds (real time) for `count` of them.
    std::vector<Json> wait_for(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (bodies.size() >= count || std::chrono::steady_clock::now() > deadline) {
                    return bodies;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

}  // namespace kelvaro::test
