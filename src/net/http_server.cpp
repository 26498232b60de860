#include "net/http_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>

#include <httplib.h>

#include "platform/text.h"

namespace kelvaro {

namespace {

// A thread for every task (a connection, which carries one request here). At most `limit`
// run at once; `enqueue` waits for a free place, which holds up the accept loop, so callers
// beyond the limit wait in the listen backlog. `shutdown` waits for every task to end.
class ThreadPerTask final : public httplib::TaskQueue {
  public:
    explicit ThreadPerTask(std::size_t limit) : limit_(limit == 0 ? 1 : limit) {}

    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return running_ < limit_; });
        ++running_;
        lock.unlock();
        try {
            std::thread([this, fn = std::move(fn)] {
                try {
                    fn();
                } catch (...) {
                }
                finished();
            }).detach();
        } catch (const std::system_error&) {
            finished();
            fn();  // no thread to be had: serve this one on the accept thread
        }
    }

    void shutdown() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return running_ == 0; });
    }

  private:
    void finished() {
        // Notified under the lock: `shutdown` may destroy this object as soon as it sees 0.
        std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t running_ = 0;
};

HttpServerRequest to_request(const httplib::Request& req) {
    HttpServerRequest out;
    out.method = req.method;
    out.path = req.path;
    out.body = req.body;
    out.remote_address = req.remote_addr;
    for (const auto& [name, value] : req.headers) {
        out.headers.emplace_back(name, value);
    }
    return out;
}

void apply_reply(const HttpServerReply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        res.set_header(name, value);
    }
    res.set_content(reply.body, reply.content_type.c_str());
}

std::string error_body(int status) {
    // Reason phrases are plain ASCII words: no escaping needed.
    return std::string(R"({"status": "error", "msg": ")") + http_reason_phrase(status) + "\"}";
}

}  // namespace

std::optional<std::string> HttpServerRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equal_ignoring_ascii_case(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::string http_reason_phrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        default:
            return "Error";
    }
}

struct HttpServer::Impl {
    HttpServerOptions options;
    Handler handler;
    httplib::Server server;
    int port = 0;
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> serving{false};
};

HttpServer::HttpServer(HttpServerOptions options, Handler handler)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->handler = std::move(handler);
    httplib::Server& server = impl_->server;
    const std::size_t limit = impl_->options.max_concurrent_requests;
    server.new_task_queue = [limit] { return new ThreadPerTask(limit); };
    // Address reuse for a quick restart, but no shared port: a second client on the same
    // port must fail to bind, not split the requests with the first. Not inherited by a
    // restarted program either.
    server.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        fcntl(sock, F_SETFD, fcntl(sock, F_GETFD) | FD_CLOEXEC);
    });
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(impl_->options.max_body_bytes);
    const auto timeout = std::chrono::duration<double>(impl_->options.read_timeout_seconds);
    server.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    server.set_write_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    const auto route = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        try {
            apply_reply(impl->handler(to_request(req)), res);
        } catch (...) {
            res.status = 500;
            res.set_content(error_body(500), "application/json");
        }
    };
    const std::string any = ".*";
    server.Get(any, route);
    server.Post(any, route);
    server.Put(any, route);
    server.Patch(any, route);
    server.Delete(any, route);
    server.Options(any, route);
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            res.set_content(error_body(res.status), "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }));
}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::bind() {
    if (impl_->options.port == 0) {
        impl_->port = impl_->server.bind_to_any_port(impl_->options.host);
        return impl_->port > 0;
    }
    if (!impl_->server.bind_to_port(impl_->options.host, impl_->options.port)) {
        return false;
    }
    impl_->port = impl_->options.port;
    return true;
}

std::uint16_t HttpServer::port() const {
    return static_cast<std::uint16_t>(impl_->port);
}

void HttpServer::serve() {
    impl_->serving = true;
    if (!impl_->stop_requested) {
        impl_->server.listen_after_bind();
    }
    impl_->serving = false;
}

void HttpServer::stop() {
    impl_->stop_requested = true;
    // A stop between `serve`'s check and the listen loop's start would be lost: repeat it
    // until the loop has returned.
    do {
        impl_->server.stop();
        if (!impl_->serving) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (impl_->serving);
}

}  // namespace kelvaro
