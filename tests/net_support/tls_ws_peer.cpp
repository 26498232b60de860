/*
 * Runs a TLS WebSocket server on one background thread, with a certificate made for the object.
 * The constructor loads certificate and key into the TLS context and opens the port before the
 * thread starts. The thread then takes one connection at a time through TLS handshake, WebSocket
 * handshake, one echo and a wait for the end. The destructor raises a flag and connects once so
 * that the blocking accept returns and the thread can be joined.
 */
#include "net_support/tls_ws_peer.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "net_support/test_certificate.h"

namespace kelvaro::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// `ssl` and `acceptor` are set up before the thread starts. After that `stopping` is the one
// member both threads use while it changes, hence atomic.
struct TlsWsPeer::Impl {
    std::string cert_pem;
    std::string key_pem;
    asio::io_context ioc;
    asio::ssl::context ssl{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{ioc};
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;

    void serve(tcp::socket socket) {
        try {
            timeval limit{5, 0};
            setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(socket), ssl);
            // The TLS handshake must be complete before accept(), which reads the HTTP upgrade
            // request through the encrypted stream.
            ws.next_layer().handshake(asio::ssl::stream_base::server);
            ws.accept();
            beast::flat_buffer buffer;
            ws.read(buffer);
            ws.text(true);
            // Sends the bytes still held in `buffer`, so they are consumed only afterwards, in the
            // first pass of the loop below. Later messages are read and dropped until the client
            // closes or the connection fails.
            ws.write(buffer.data());
            beast::error_code ec;
            while (!ec) {
                buffer.consume(buffer.size());
                ws.read(buffer, ec);
            }
        } catch (const std::exception&) {
            // The client refused the certificate, or went away: both are outcomes under test.
        }
    }
};

TlsWsPeer::TlsWsPeer(const std::string& certificate_ip) : impl_(std::make_unique<Impl>()) {
    auto certificate = make_test_certificate(certificate_ip);
    impl_->cert_pem = std::move(certificate.certificate_pem);
    impl_->key_pem = std::move(certificate.key_pem);
    impl_->ssl.use_certificate_chain(asio::buffer(impl_->cert_pem));
    impl_->ssl.use_private_key(asio::buffer(impl_->key_pem), asio::ssl::context::pem);
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    impl_->thread = std::thread([this] {
        while (!impl_->stopping) {
            tcp::socket socket(impl_->ioc);
            beast::error_code ec;
            impl_->acceptor.accept(socket, ec);
            // The second test of `stopping` keeps the destructor's waking connection from being
            // served.
            if (ec || impl_->stopping) {
                return;
            }
            impl_->serve(std::move(socket));
        }
    });
}

// The thread looks at the flag only between connections, so the join also waits for a client still
// being served.
TlsWsPeer::~TlsWsPeer() {
    impl_->stopping = true;
    beast::error_code ignored;
    asio::io_context ioc;
    tcp::socket waker(ioc);
    waker.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), impl_->port), ignored);
    impl_->thread.join();
}

std::string TlsWsPeer::url() const {
    return "wss://127.0.0.1:" + std::to_string(impl_->port) + "/ws";
}

// The reference points into this object and is valid only while the peer lives.
const std::string& TlsWsPeer::certificate_pem() const {
    return impl_->cert_pem;
}

}  // namespace kelvaro::test
