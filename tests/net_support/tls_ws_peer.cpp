#include "net_support/tls_ws_peer.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace kelvaro::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// A P-256 key and a one-day self-signed certificate with `ip` as its only subject name.
std::pair<std::string, std::string> make_certificate(const std::string& ip) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) {
        throw std::runtime_error("OpenSSL key generation failed");
    }
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("kelvaro test"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const std::string san = "IP:" + ip;
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, san},
                                     std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    BIO* cert_bio = BIO_new(BIO_s_mem());
    BIO* key_bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(cert_bio, cert);
    PEM_write_bio_PrivateKey(key_bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    auto result = std::pair{bio_text(cert_bio), bio_text(key_bio)};
    BIO_free(cert_bio);
    BIO_free(key_bio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

}  // namespace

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
            ws.next_layer().handshake(asio::ssl::stream_base::server);
            ws.accept();
            beast::flat_buffer buffer;
            ws.read(buffer);
            ws.text(true);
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
    std::tie(impl_->cert_pem, impl_->key_pem) = make_certificate(certificate_ip);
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
            if (ec || impl_->stopping) {
                return;
            }
            impl_->serve(std::move(socket));
        }
    });
}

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

const std::string& TlsWsPeer::certificate_pem() const { return impl_->cert_pem; }

}  // namespace kelvaro::test
