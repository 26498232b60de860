#include "net/http_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/text.h"

namespace kelvaro {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string error_body(int status) {
    // Reason phrases are plain ASCII words: no escaping needed.
    return std::string(R"({"status": "error", "msg": ")") + http_reason_phrase(status) + "\"}";
}

void close_on_exec(int fd) {
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

std::chrono::steady_clock::duration seconds(double value) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(value));
}

http::response<http::string_body> to_response(const HttpServerReply& reply) {
    http::response<http::string_body> res;
    res.version(11);
    res.result(static_cast<unsigned>(reply.status));
    for (const auto& [name, value] : reply.headers) {
        res.set(name, value);
    }
    res.set(http::field::content_type, reply.content_type);
    res.body() = reply.body.empty() && reply.status >= 400 ? error_body(reply.status) : reply.body;
    res.keep_alive(false);
    res.prepare_payload();
    return res;
}

HttpServerReply error_reply(int status) {
    HttpServerReply reply;
    reply.status = status;
    return reply;
}

HttpServerRequest to_request(const http::request<http::string_body>& req,
                             const std::string& remote) {
    HttpServerRequest out;
    out.method = std::string(req.method_string());
    const std::string target(req.target());
    out.path = target.substr(0, target.find('?'));
    out.body = req.body();
    out.remote_address = remote;
    for (const auto& field : req) {
        out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    return out;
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
        case 415:
            return "Unsupported Media Type";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

namespace {

// The listening socket, the reading thread's context and the connection counts.
struct ServerCore {
    using Handler = HttpServer::Handler;

    HttpServerOptions options;
    Handler handler;
    std::uint16_t port = 0;
    std::atomic<bool> stop_requested{false};

    // Connections open, by address and in all (the reading thread and the handler threads).
    std::mutex mutex;
    std::condition_variable all_done;
    std::map<std::string, std::size_t> open_by_address;
    std::size_t open = 0;
    std::size_t handlers_running = 0;

    // After what the sessions use: the context destroys the sessions still waiting in it.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};

    // A place for one more connection from `address`; false when it has none.
    bool admit(const std::string& address) {
        std::lock_guard lock(mutex);
        std::size_t& mine = open_by_address[address];
        if (mine >= options.max_connections_per_address || open >= options.max_connections) {
            if (mine == 0) {
                open_by_address.erase(address);
            }
            return false;
        }
        ++mine;
        ++open;
        return true;
    }
    void release(const std::string& address) {
        std::lock_guard lock(mutex);
        if (auto it = open_by_address.find(address); it != open_by_address.end()) {
            if (--it->second == 0) {
                open_by_address.erase(it);
            }
        }
        --open;
        all_done.notify_all();
    }
    bool start_handler() {
        std::lock_guard lock(mutex);
        if (handlers_running >= options.max_concurrent_requests) {
            return false;
        }
        ++handlers_running;
        return true;
    }
    void handler_finished() {
        std::lock_guard lock(mutex);
        --handlers_running;
        all_done.notify_all();
    }

    void accept();
};

// One connection: its request read (head and body within one deadline) on the reading
// thread, then its handler and the answer on a thread of its own.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(ServerCore& server, tcp::socket socket, std::string address)
        : server_(server), stream_(std::move(socket)), address_(std::move(address)) {}
    ~Session() { server_.release(address_); }

    void read() {
        parser_.emplace();
        parser_->body_limit(server_.options.max_body_bytes);
        parser_->header_limit(16 * 1024);
        stream_.expires_after(seconds(server_.options.read_timeout_seconds));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             self->on_read(error);
                         });
    }

  private:
    void on_read(beast::error_code error) {
        if (error == http::error::body_limit) {
            answer_here(error_reply(413));
            return;
        }
        if (error) {
            return;  // gone, too slow or not HTTP: the connection closes with the session
        }
        if (!server_.start_handler()) {
            answer_here(error_reply(503));
            return;
        }
        const HttpServerRequest request = to_request(parser_->get(), address_);
        stream_.expires_never();
        // The handler may wait (a backend request): off the reading thread, with the socket.
        try {
            std::thread([self = shared_from_this(), request]() mutable {
                self->handle(request);
                // The session goes first: the server may go as soon as no handler runs.
                ServerCore& server = self->server_;
                self.reset();
                server.handler_finished();
            }).detach();
        } catch (const std::system_error&) {
            server_.handler_finished();
            answer_here(error_reply(503));
        }
    }

    void handle(const HttpServerRequest& request) {
        HttpServerReply reply;
        try {
            reply = server_.handler(request);
        } catch (...) {
            reply = error_reply(500);
        }
        // Written from this thread with a time limit on the socket; the reading thread no
        // longer touches it.
        tcp::socket& socket = stream_.socket();
        const double limit = server_.options.write_timeout_seconds;
        timeval tv{static_cast<time_t>(limit),
                   static_cast<suseconds_t>((limit - static_cast<time_t>(limit)) * 1e6)};
        beast::error_code ignored;
        socket.native_non_blocking(false, ignored);  // the reads left it non-blocking
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        auto response = to_response(reply);
        http::write(socket, response, ignored);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    // A refusal written by the reading thread itself, within the write deadline.
    void answer_here(const HttpServerReply& reply) {
        auto response = std::make_shared<http::response<http::string_body>>(to_response(reply));
        stream_.expires_after(seconds(server_.options.write_timeout_seconds));
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response](beast::error_code, std::size_t) {
                              beast::error_code ignored;
                              self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                          });
    }

    ServerCore& server_;
    beast::tcp_stream stream_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void ServerCore::accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) {
            return;
        }
        if (!error) {
            close_on_exec(socket.native_handle());
            beast::error_code ignored;
            const auto remote = socket.remote_endpoint(ignored);
            const std::string address = ignored ? std::string() : remote.address().to_string();
            if (admit(address)) {
                std::make_shared<Session>(*this, std::move(socket), address)->read();
            }
            // Else the socket closes here: no place for one more from there.
        }
        accept();
    });
}

struct HttpServer::Impl : ServerCore {};

HttpServer::HttpServer(HttpServerOptions options, Handler handler)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::bind() {
    beast::error_code error;
    const auto address = asio::ip::make_address(impl_->options.host, error);
    if (error) {
        return false;
    }
    const tcp::endpoint endpoint(address, impl_->options.port);
    tcp::acceptor& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), error);
    if (error) {
        return false;
    }
    close_on_exec(acceptor.native_handle());
    // Address reuse for a quick restart, but no shared port: a second client on the same
    // port must fail to bind, not split the requests with the first.
    acceptor.set_option(asio::socket_base::reuse_address(true), error);
    acceptor.bind(endpoint, error);
    if (!error) {
        acceptor.listen(impl_->options.listen_backlog, error);
    }
    if (error) {
        acceptor.close(error);
        return false;
    }
    impl_->port = acceptor.local_endpoint().port();
    return true;
}

std::uint16_t HttpServer::port() const {
    return impl_->port;
}

void HttpServer::serve() {
    if (impl_->stop_requested || !impl_->acceptor.is_open()) {
        return;
    }
    impl_->accept();
    impl_->io.run();
    // Sessions still reading are dropped with the context's handlers; the handler threads
    // finish on their own.
    std::unique_lock lock(impl_->mutex);
    impl_->all_done.wait(lock, [this] { return impl_->handlers_running == 0; });
}

void HttpServer::stop() {
    impl_->stop_requested = true;
    asio::post(impl_->io, [impl = impl_.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        impl->io.stop();
    });
    impl_->io.stop();
}

}  // namespace kelvaro
