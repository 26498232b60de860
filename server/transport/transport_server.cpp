#include "server/transport/transport_server.h"

#include <atomic>
#include <deque>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "server/server_log.h"

namespace kelvaro::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t MAX_QUEUED_FRAMES = 1024;
constexpr std::size_t MAX_QUEUED_BYTES = 4 << 20;
constexpr auto HTTP_READ_TIMEOUT = std::chrono::seconds(30);

struct Shared {
    TransportOptions options;
    const RpcDispatcher& dispatcher;
    const HttpRouter& router;
    ConnectionRegistry& registry;
    asio::thread_pool& workers;
    asio::thread_pool& slow_workers;
    std::atomic<std::size_t> open_connections{0};
};

std::string peer_of(const tcp::socket& socket) {
    beast::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    return ec ? std::string() : endpoint.address().to_string();
}

// One upgraded connection. Reads frames, hands each to a worker, writes replies and pushes in
// order from a queue on the connection's strand.
class WsSession : public PushConnection, public std::enable_shared_from_this<WsSession> {
  public:
    WsSession(tcp::socket&& socket, Shared& shared)
        : ws_(std::move(socket)),
          shared_(shared),
          peer_(peer_of(beast::get_lowest_layer(ws_).socket())) {
        ++shared_.open_connections;
    }
    ~WsSession() override { --shared_.open_connections; }

    void run(http::request<http::string_body> request) {
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::seconds(10);
        timeouts.idle_timeout = std::chrono::seconds(120);
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.read_message_max(shared_.options.max_frame_bytes);
        ws_.async_accept(request,
                         beast::bind_front_handler(&WsSession::on_accept, shared_from_this()));
    }

    void push_shared(std::shared_ptr<const std::string> frame) override {
        asio::post(ws_.get_executor(),
                   [self = shared_from_this(), frame = std::move(frame)] { self->queue(frame); });
    }

    void close() override {
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            if (self->closing_ || self->finished_) {
                return;
            }
            self->closing_ = true;
            // A close frame may not overlap a write: wait for the queue to drain first.
            if (self->outbox_.empty()) {
                self->send_close();
            }
        });
    }

  private:
    void on_accept(beast::error_code ec) {
        if (ec) {
            return;
        }
        context_.connection_id = shared_.registry.add(weak_from_this());
        context_.peer_address = peer_;
        registered_ = true;
        read();
    }

    void read() {
        reading_ = true;
        ws_.async_read(buffer_, beast::bind_front_handler(&WsSession::on_read, shared_from_this()));
    }

    void on_read(beast::error_code ec, std::size_t) {
        reading_ = false;
        if (ec) {
            finish();
            return;
        }
        std::string frame = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        ++in_flight_;
        asio::post(shared_.workers, [self = shared_from_this(), frame = std::move(frame)] {
            auto prepared =
                std::make_shared<PreparedRequest>(self->shared_.dispatcher.prepare(frame));
            if (prepared->lane == RpcLane::Slow) {
                asio::post(self->shared_.slow_workers,
                           [self, prepared] { self->answer(*prepared); });
            } else {
                self->answer(*prepared);
            }
        });
        if (in_flight_ < shared_.options.max_requests_in_flight) {
            read();
        }
    }

    // On a worker: run the handler, then hand the reply (now, or later from whichever thread
    // finishes a deferred one) to the connection's strand.
    void answer(PreparedRequest& prepared) {
        shared_.dispatcher.dispatch(
            prepared, context_, [self = shared_from_this()](std::string frame) {
                auto reply = std::make_shared<const std::string>(std::move(frame));
                asio::post(self->ws_.get_executor(), [self, reply] {
                    --self->in_flight_;
                    self->queue(reply);
                    if (!self->reading_ && !self->finished_ && !self->closing_) {
                        self->read();
                    }
                });
            });
    }

    void queue(std::shared_ptr<const std::string> frame) {
        if (finished_ || closing_) {
            return;
        }
        if (outbox_.size() >= MAX_QUEUED_FRAMES || queued_bytes_ + frame->size() > MAX_QUEUED_BYTES) {
            // A peer that never reads must not hold unbounded memory: drop it.
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).socket().close(ignored);
            finish();
            return;
        }
        queued_bytes_ += frame->size();
        outbox_.push_back(std::move(frame));
        if (outbox_.size() == 1) {
            write();
        }
    }

    void write() {
        ws_.text(true);
        ws_.async_write(asio::buffer(*outbox_.front()),
                        beast::bind_front_handler(&WsSession::on_write, shared_from_this()));
    }

    void on_write(beast::error_code ec, std::size_t) {
        if (ec) {
            outbox_.clear();
            queued_bytes_ = 0;
            finish();
            return;
        }
        queued_bytes_ -= outbox_.front()->size();
        outbox_.pop_front();
        if (!outbox_.empty()) {
            write();
        } else if (closing_) {
            send_close();
        }
    }

    void send_close() {
        ws_.async_close(websocket::close_code::going_away,
                        [self = shared_from_this()](beast::error_code) { self->finish(); });
    }

    void finish() {
        if (finished_) {
            return;
        }
        finished_ = true;
        if (registered_) {
            shared_.registry.remove(context_.connection_id);
        }
    }

    websocket::stream<beast::tcp_stream> ws_;
    Shared& shared_;
    std::string peer_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> outbox_;
    RpcContext context_;
    std::size_t queued_bytes_ = 0;
    std::size_t in_flight_ = 0;
    bool reading_ = false;
    bool registered_ = false;
    bool finished_ = false;
    bool closing_ = false;
};

// A plain HTTP connection (keep-alive) until it asks for an upgrade.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket&& socket, Shared& shared)
        : stream_(std::move(socket)), shared_(shared) {}

    void run() { read(); }

  private:
    void read() {
        parser_.emplace();
        parser_->header_limit(8 * 1024);
        parser_->body_limit(shared_.options.max_http_body_bytes);
        stream_.expires_after(HTTP_READ_TIMEOUT);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
    }

    void on_read(beast::error_code ec, std::size_t) {
        if (ec == http::error::end_of_stream) {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        if (ec) {
            if (ec == http::error::body_limit || ec == http::error::header_limit) {
                reply_now(413, R"({"status":"error","msg":"request too large"})", false);
            }
            return;
        }
        auto request = parser_->release();
        if (websocket::is_upgrade(request)) {
            if (request.target() == "/ws") {
                std::make_shared<WsSession>(stream_.release_socket(), shared_)
                    ->run(std::move(request));
            } else {
                reply_now(404, R"({"status":"error","msg":"not found"})", false);
            }
            return;
        }
        HttpRequestData data;
        data.method = std::string(request.method_string());
        split_target(std::string(request.target()), data.path, data.query);
        data.body = std::move(request.body());
        data.peer_address = peer_of(stream_.socket());
        const bool keep_alive = request.keep_alive();
        asio::post(shared_.workers, [self = shared_from_this(), data = std::move(data),
                                     keep_alive] {
            HttpReply reply = self->shared_.router.handle(data);
            std::string body = reply.body.dump(-1, ' ', false, Json::error_handler_t::replace);
            asio::post(self->stream_.get_executor(),
                       [self, status = reply.status, body = std::move(body), keep_alive]() mutable {
                           self->reply_now(status, std::move(body), keep_alive);
                       });
        });
    }

    void reply_now(int status, std::string body, bool keep_alive) {
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(status), 11);
        response->set(http::field::server, "kelvaro-server");
        response->set(http::field::content_type, "application/json");
        response->keep_alive(keep_alive);
        response->body() = std::move(body);
        response->prepare_payload();
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                              if (ec || !response->keep_alive()) {
                                  beast::error_code ignored;
                                  self->stream_.socket().shutdown(tcp::socket::shutdown_send,
                                                                  ignored);
                                  return;
                              }
                              self->read();
                          });
    }

    beast::tcp_stream stream_;
    Shared& shared_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

struct TransportServer::Impl {
    TransportOptions options;
    asio::io_context ioc;
    asio::thread_pool workers;
    asio::thread_pool slow_workers;
    Shared shared;
    tcp::acceptor acceptor;
    std::vector<std::thread> threads;
    std::uint16_t bound_port = 0;
    bool running = false;

    Impl(TransportOptions opts, const RpcDispatcher& dispatcher, const HttpRouter& router,
         ConnectionRegistry& registry)
        : options(opts),
          ioc(std::max(1, opts.io_threads)),
          workers(static_cast<std::size_t>(std::max(1, opts.worker_threads))),
          slow_workers(static_cast<std::size_t>(std::max(1, opts.slow_worker_threads))),
          shared{opts, dispatcher, router, registry, workers, slow_workers, {}},
          acceptor(asio::make_strand(ioc)) {}

    void accept() {
        acceptor.async_accept(
            asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
                if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
                    return;
                }
                if (!ec) {
                    if (shared.open_connections.load() >= options.max_connections) {
                        beast::error_code ignored;
                        socket.close(ignored);
                    } else {
                        beast::error_code ignored;
                        socket.set_option(tcp::no_delay(true), ignored);
                        std::make_shared<HttpSession>(std::move(socket), shared)->run();
                    }
                }
                accept();
            });
    }
};

TransportServer::TransportServer(TransportOptions options, const RpcDispatcher& dispatcher,
                                 const HttpRouter& router, ConnectionRegistry& registry)
    : impl_(std::make_unique<Impl>(std::move(options), dispatcher, router, registry)) {}

TransportServer::~TransportServer() {
    stop();
}

void TransportServer::start() {
    auto& impl = *impl_;
    beast::error_code ec;
    const auto address = asio::ip::make_address(impl.options.host, ec);
    if (ec) {
        throw std::runtime_error("invalid listen address " + impl.options.host + ": " +
                                 ec.message());
    }
    const tcp::endpoint endpoint(address, impl.options.port);
    impl.acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        impl.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        impl.acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        impl.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        throw std::runtime_error("cannot listen on " + impl.options.host + ":" +
                                 std::to_string(impl.options.port) + ": " + ec.message());
    }
    impl.bound_port = impl.acceptor.local_endpoint().port();
    impl.accept();
    impl.running = true;
    for (int i = 0; i < std::max(1, impl.options.io_threads); ++i) {
        impl.threads.emplace_back([&impl] {
            for (;;) {
                try {
                    impl.ioc.run();
                    return;
                } catch (const std::exception& error) {
                    server_log_error(std::string("connection handler failed: ") + error.what());
                }
            }
        });
    }
}

void TransportServer::stop() {
    auto& impl = *impl_;
    if (!impl.running) {
        return;
    }
    impl.running = false;
    asio::post(impl.acceptor.get_executor(), [&impl] {
        beast::error_code ignored;
        impl.acceptor.close(ignored);
    });
    impl.shared.registry.close_all();
    // Let close frames go out briefly, then stop everything that is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    impl.ioc.stop();
    for (auto& thread : impl.threads) {
        thread.join();
    }
    impl.threads.clear();
    impl.workers.stop();
    impl.slow_workers.stop();
    impl.workers.join();
    impl.slow_workers.join();
}

std::uint16_t TransportServer::port() const {
    return impl_->bound_port;
}

std::string TransportServer::host() const {
    return impl_->options.host;
}

}  // namespace kelvaro::server
