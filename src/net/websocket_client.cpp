#include "net/websocket_client.h"

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "net/net_error.h"
#include "net/url.h"

namespace kelvaro {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

using PlainStream = websocket::stream<beast::tcp_stream>;
using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

struct WebSocketClient::Impl {
    WebSocketOptions options;
    asio::io_context ioc{1};
    // Only for wss: making a TLS context costs more than a whole loopback exchange.
    std::optional<asio::ssl::context> ssl_ctx;
    std::optional<PlainStream> plain;
    std::optional<SecureStream> secure;
    beast::flat_buffer buffer;
    bool read_pending = false;
    bool read_done = false;
    beast::error_code read_ec;
    bool open = false;
    // Lives here, not on close()'s stack: an unfinished close handler may still run when a
    // later abandon() drains the io_context.
    bool close_done = false;
    bool write_done = false;
    beast::error_code write_ec;
    // Set by wake() from any thread; the receive loop takes it.
    std::atomic<bool> wake_requested{false};

    template <typename Fn>
    decltype(auto) visit(Fn&& fn) {
        if (secure) {
            return fn(*secure);
        }
        return fn(*plain);
    }

    beast::tcp_stream& tcp() {
        if (secure) {
            return beast::get_lowest_layer(*secure);
        }
        return beast::get_lowest_layer(*plain);
    }

    // Runs handlers until `done` or the deadline; false on timeout.
    bool run_until(const bool& done, SteadyClock::time_point deadline) {
        ioc.restart();
        while (!done) {
            if (ioc.run_one_until(deadline) == 0) {
                return done;
            }
        }
        return true;
    }

    // After a timeout the stream is unusable: close the socket and let the aborted
    // handlers finish so nothing refers to the stream afterwards.
    void abandon() noexcept {
        beast::error_code ignored;
        tcp().socket().close(ignored);
        open = false;
        try {
            ioc.restart();
            ioc.run_for(std::chrono::milliseconds(200));
        } catch (...) {
        }
    }

    // One step of connect(): `start` begins the async work and hands its error code to the
    // completion it is given; the loop runs until that or `wait_until`. A timeout runs
    // `on_timeout` (cancels what the step owns) and throws "STEP PEER timed out"; an error
    // throws "STEP PEER failed: " and `describe`'s reading of the error code (its message when
    // unset), worked out before the stream is abandoned.
    template <typename Start>
    void await_step(const std::string& step, const std::string& peer,
                    SteadyClock::time_point wait_until, Start&& start,
                    const std::function<void()>& on_timeout = {},
                    const std::function<std::string(const beast::error_code&)>& describe = {}) {
        bool done = false;
        beast::error_code ec;
        start([&done, &ec](beast::error_code e) {
            ec = e;
            done = true;
        });
        if (!run_until(done, wait_until)) {
            if (on_timeout) {
                on_timeout();
            }
            abandon();
            throw NetError(step + " " + peer + " timed out");
        }
        if (ec) {
            const std::string reason = describe ? describe(ec) : ec.message();
            abandon();
            throw NetError(step + " " + peer + " failed: " + reason);
        }
    }
};

namespace {

// The reason a failed TLS handshake gives: the certificate check's verdict when that is what
// refused the peer, else the error itself.
std::string tls_failure_reason(SSL* ssl, const beast::error_code& ec) {
    const long verdict = SSL_get_verify_result(ssl);
    if (verdict != X509_V_OK) {
        return std::string("certificate ") + X509_verify_cert_error_string(verdict);
    }
    return ec.message();
}

}  // namespace

WebSocketClient::WebSocketClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebSocketClient::~WebSocketClient() {
    close();
}

std::unique_ptr<WebSocketClient> WebSocketClient::connect(const std::string& url,
                                                          std::chrono::milliseconds timeout,
                                                          const WebSocketOptions& options) {
    const auto parsed = parse_url(url);
    if (!parsed || (parsed->scheme != "ws" && parsed->scheme != "wss")) {
        throw NetError("invalid WebSocket URL: " + redact_url(url));
    }
    const auto deadline = SteadyClock::now() + timeout;
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    if (parsed->secure()) {
        impl->ssl_ctx.emplace(asio::ssl::context::tls_client);
        impl->ssl_ctx->set_default_verify_paths();
        impl->ssl_ctx->set_verify_mode(asio::ssl::verify_peer);
        if (!options.extra_ca_pem.empty()) {
            beast::error_code ca_ec;
            impl->ssl_ctx->add_certificate_authority(
                asio::buffer(options.extra_ca_pem.data(), options.extra_ca_pem.size()), ca_ec);
            if (ca_ec) {
                throw NetError("invalid extra CA certificate: " + ca_ec.message());
            }
        }
        impl->secure.emplace(impl->ioc, *impl->ssl_ctx);
        SSL* ssl = impl->secure->next_layer().native_handle();
        // OpenSSL checks the name during chain verification: an IP literal against the
        // certificate's IP entries, a name against its DNS entries.
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        beast::error_code ip_ec;
        asio::ip::make_address(parsed->host, ip_ec);
        const bool name_set = ip_ec
                                  ? X509_VERIFY_PARAM_set1_host(param, parsed->host.c_str(), 0) == 1
                                  : X509_VERIFY_PARAM_set1_ip_asc(param, parsed->host.c_str()) == 1;
        if (!name_set) {
            throw NetError("cannot set the TLS host name to check");
        }
        if (ip_ec && !SSL_set_tlsext_host_name(ssl, parsed->host.c_str())) {
            throw NetError("cannot set TLS server name");
        }
    } else {
        impl->plain.emplace(impl->ioc);
    }

    const std::string peer = parsed->host + ":" + std::to_string(parsed->port);
    const auto step_deadline = deadline + std::chrono::milliseconds(50);
    beast::error_code ec;
    std::vector<tcp::endpoint> endpoints;
    // An address literal needs no lookup; Asio resolves names on a thread of its own, which
    // costs more than the whole loopback exchange.
    if (const auto literal = asio::ip::make_address(parsed->host, ec); !ec) {
        endpoints.emplace_back(literal, parsed->port);
    } else {
        tcp::resolver resolver(impl->ioc);
        impl->await_step(
            "resolving", peer, deadline,
            [&](auto finish) {
                resolver.async_resolve(
                    parsed->host, std::to_string(parsed->port),
                    [&, finish](beast::error_code e, tcp::resolver::results_type r) {
                        for (const auto& entry : r) {
                            endpoints.push_back(entry.endpoint());
                        }
                        finish(e);
                    });
            },
            [&] { resolver.cancel(); });
    }

    impl->tcp().expires_at(deadline);
    impl->await_step("connecting to", peer, step_deadline, [&](auto finish) {
        impl->tcp().async_connect(
            endpoints, [finish](beast::error_code e, const tcp::endpoint&) { finish(e); });
    });
    impl->tcp().socket().set_option(tcp::no_delay(true), ec);

    if (impl->secure) {
        SSL* ssl = impl->secure->next_layer().native_handle();
        impl->await_step(
            "TLS handshake with", peer, step_deadline,
            [&](auto finish) {
                impl->secure->next_layer().async_handshake(asio::ssl::stream_base::client, finish);
            },
            {}, [ssl](const beast::error_code& e) { return tls_failure_reason(ssl, e); });
    }

    impl->await_step("WebSocket handshake with", peer, step_deadline, [&](auto finish) {
        impl->visit([&](auto& ws) {
            ws.read_message_max(options.max_frame_bytes);
            ws.async_handshake(peer, parsed->target, finish);
        });
    });
    impl->tcp().expires_never();
    impl->open = true;
    return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(impl)));
}

bool WebSocketClient::is_open() const {
    return impl_->open;
}

void WebSocketClient::send_text(std::string_view text) {
    auto& impl = *impl_;
    if (!impl.open) {
        throw NetError("WebSocket connection is closed");
    }
    impl.write_done = false;
    impl.write_ec = {};
    impl.visit([&](auto& ws) {
        ws.text(true);
        ws.async_write(asio::buffer(text.data(), text.size()),
                       [&impl](beast::error_code e, std::size_t) {
                           impl.write_ec = e;
                           impl.write_done = true;
                       });
    });
    if (!impl.run_until(impl.write_done, SteadyClock::now() + impl.options.send_timeout)) {
        impl.abandon();
        throw NetError("WebSocket send timed out");
    }
    if (impl.write_ec) {
        impl.open = false;
        throw NetError("WebSocket send failed: " + impl.write_ec.message());
    }
}

ReceiveResult WebSocketClient::receive(std::chrono::milliseconds timeout) {
    auto& impl = *impl_;
    if (!impl.open && !impl.read_done) {
        return {ReceiveStatus::Closed, {}, "connection closed"};
    }
    if (!impl.read_pending) {
        impl.read_pending = true;
        impl.read_done = false;
        impl.visit([&](auto& ws) {
            ws.async_read(impl.buffer, [&impl](beast::error_code e, std::size_t) {
                impl.read_ec = e;
                impl.read_done = true;
            });
        });
    }
    const auto deadline = SteadyClock::now() + timeout;
    impl.ioc.restart();
    while (!impl.read_done) {
        // wake() sets the flag before posting, so a wake is seen here or ends the run below.
        if (impl.wake_requested.exchange(false) || impl.ioc.run_one_until(deadline) == 0) {
            if (!impl.read_done) {
                return {ReceiveStatus::Timeout, {}, {}};
            }
        }
    }
    impl.read_pending = false;
    impl.read_done = false;
    if (impl.read_ec) {
        impl.open = false;
        return {ReceiveStatus::Closed, {}, impl.read_ec.message()};
    }
    ReceiveResult result{ReceiveStatus::Message, beast::buffers_to_string(impl.buffer.data()), {}};
    impl.buffer.consume(impl.buffer.size());
    return result;
}

void WebSocketClient::wake() noexcept {
    impl_->wake_requested = true;
    try {
        // Any handler ends a run_one_until under way; this one only does that.
        asio::post(impl_->ioc, [] {});
    } catch (...) {
    }
}

void WebSocketClient::close() noexcept {
    if (!impl_) {
        return;
    }
    auto& impl = *impl_;
    try {
        if (impl.open) {
            impl.open = false;
            impl.close_done = false;
            impl.visit([&impl](auto& ws) {
                ws.async_close(websocket::close_code::normal,
                               [&impl](beast::error_code) { impl.close_done = true; });
            });
            // The pending read (if any) completes when the peer's close frame arrives.
            const auto deadline = SteadyClock::now() + impl.options.close_timeout;
            impl.run_until(impl.close_done, deadline);
            if (impl.read_pending) {
                impl.run_until(impl.read_done, deadline);
            }
        }
    } catch (...) {
    }
    impl.abandon();
    impl.read_pending = false;
}

}  // namespace kelvaro
