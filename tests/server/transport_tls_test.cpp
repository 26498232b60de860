// TLS on the server itself: the real server with a generated certificate on 127.0.0.1, and the
// client's own request and HTTP helpers over https, verifying it as they would in production
// (the system store, here pointed at a store holding the test authority, and the address).
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "backend/backend_addresses.h"
#include "backend/backend_http.h"
#include "backend/ws_request.h"
#include "net/websocket_client.h"
#include "net_support/test_certificate.h"
#include "server_test_client.h"
#include "support/raw_peer.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

// OpenSSL's default store is the file SSL_CERT_FILE names, when set (each test runs in a
// process of its own, so this touches no other test).
class TrustedStore {
  public:
    // The old value is kept before it is replaced, so objects of this type can nest: each
    // destructor puts back what its constructor found. Create it before the first client
    // connection that has to see the new store.
    explicit TrustedStore(const std::filesystem::path& file) {
        if (const char* old = std::getenv("SSL_CERT_FILE")) {
            previous_ = old;
        }
        setenv("SSL_CERT_FILE", file.c_str(), 1);
    }
    ~TrustedStore() {
        if (previous_) {
            setenv("SSL_CERT_FILE", previous_->c_str(), 1);
        } else {
            // A variable that was not set is removed again, not set to an empty string. The
            // optional keeps those two cases apart.
            unsetenv("SSL_CERT_FILE");
        }
    }

  private:
    std::optional<std::string> previous_;
};

struct TlsFiles {
    test::TempDir dir;
    test::TestCertificate certificate;
    std::filesystem::path certificate_file = dir.path() / "server.crt";
    std::filesystem::path key_file = dir.path() / "server.key";
    explicit TlsFiles(test::TestKeyType type = test::TestKeyType::P256)
        : certificate(test::make_test_certificate("127.0.0.1", type)) {
        // The stream is a temporary, so it is flushed and closed at the end of the statement. The
        // files are complete by the time a server opens them.
        std::ofstream(certificate_file) << certificate.certificate_pem;
        std::ofstream(key_file) << certificate.key_pem;
        // This replaces the mode the umask gave the new file, which is often readable by group and
        // others. That is the state the server's log warning is about.
        std::filesystem::permissions(
            key_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // The returned function holds a pointer to this object, not copies of the paths. The TlsFiles
    // has to outlive any call of it, which is why the tests declare the files before the server.
    std::function<void(server::ServerOptions&)> use(
        std::chrono::milliseconds deadline = 10s) const {
        return [this, deadline](server::ServerOptions& options) {
            options.tls_certificate_file = certificate_file;
            options.tls_key_file = key_file;
            options.limits.tls_handshake_deadline = deadline;
        };
    }
};

// Only host and scheme are set. The https scheme also selects wss for the WebSocket address, which
// the first test checks before it sends anything.
BackendAddresses https_backend(const test::TestBackendServer& server) {
    DeploymentSettings settings;
    settings.backend_host = server.host();
    settings.backend_scheme = "https";
    return make_backend_addresses(settings);
}

TEST(TransportTls, RequestsPushAndHttpOverTlsEndToEnd) {
    const TlsFiles files;
    test::TestBackendServer server(files.use());
    const TrustedStore trusted(files.certificate_file);
    const auto backend = https_backend(server);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The port after the colon is left open because it differs from run to run.
    ASSERT_EQ(backend.ws_url.rfind("wss://127.0.0.1:", 0), 0u) << backend.ws_url;

    const auto ping = ws_request(backend, "ping", nullptr, 5);
    ASSERT_TRUE(ping.has_value());
    EXPECT_EQ((*ping)["status"], "ok");
    const auto maintenance = ws_request(backend, "get_maintenance", nullptr, 5);
    ASSERT_TRUE(maintenance.has_value());
    EXPECT_EQ((*maintenance)["data"]["maintenance"], false);

    const auto online = backend_http_get(backend, "/online");
    EXPECT_TRUE(online.ok());
    EXPECT_EQ(online.json->value("online", false), true);
    const auto events = backend_http_get(backend, "/map-events", {{"map", "grass"}});
    EXPECT_TRUE(events.ok());

    // A long-lived connection, as the push listener keeps one.
    auto push = WebSocketClient::connect(backend.ws_url, 5s);
    // The ids k0, k1 and k2 show that the replies on one connection belong to the request just
    // sent, not to an earlier one.
    for (int i = 0; i < 3; ++i) {
        push->send_text(R"({"id":"k)" + std::to_string(i) + R"(","type":"ping"})");
        const auto reply = push->receive(5s);
        ASSERT_EQ(reply.status, ReceiveStatus::Message);
        EXPECT_EQ(Json::parse(reply.text)["id"], "k" + std::to_string(i));
    }
    push->close();

    // Plain WebSocket and plain HTTP on the TLS port get nowhere.
    EXPECT_ANY_THROW(ws_rpc_request("ws://" + server.host() + "/ws", "ping", nullptr, 2));
    // The short timeouts bound the test: a server still waiting for a TLS handshake might say
    // nothing at all to a plain request.
    EXPECT_ANY_THROW(http_get("http://" + server.host(), "/online", {}, {.timeout_seconds = 2}));
}

TEST(TransportTls, AClientThatDoesNotTrustTheCertificateRefusesIt) {
    const TlsFiles files;
    const TlsFiles stranger;  // another authority altogether
    test::TestBackendServer server(files.use());
    const TrustedStore trusted(stranger.certificate_file);
    const auto backend = https_backend(server);
    EXPECT_ANY_THROW(ws_request(backend, "ping", nullptr, 3));
    EXPECT_ANY_THROW(backend_http_get(backend, "/online", {}, 3));
}

TEST(TransportTls, AStalledTlsHandshakeIsClosed) {
    const TlsFiles files;
    // 300 ms replaces the 10 s default of use(). With that default the 5 s waits below would run
    // out before the server gave up on the handshake.
    test::TestBackendServer server(files.use(300ms));
    const auto port = server.server().port();
    test::RawPeer silent(port);
    test::RawPeer half_hello(port);
    // The length is passed because the bytes contain zeros: without it the string would end at the
    // first one, after 4 bytes instead of 11.
    half_hello.send(std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11));
    EXPECT_TRUE(silent.closed_within(5s));
    EXPECT_TRUE(half_hello.closed_within(5s));
}

// A TLS handshake from a client that offers only `ciphers` (TLS 1.2 at most); whether it
// completed.
bool handshake_with(std::uint16_t port, const char* ciphers) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        // Returning false alone would look like a refused cipher and let the refusal cases pass
        // with no server there. The recorded failure tells the two apart.
        ADD_FAILURE() << "no connection";
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // The cipher list set below does not govern TLS 1.3 suites. Without this cap the two sides
    // could agree on TLS 1.3 and the handshake would complete whatever the list says.
    SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_security_level(context, 0);  // the client would take anything offered
    EXPECT_EQ(SSL_CTX_set_cipher_list(context, ciphers), 1) << ciphers;
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    // SSL_connect returns 1 only for a completed handshake; 0 and negative values are failures.
    // The context keeps OpenSSL's default of not verifying the server, so the unknown test
    // authority does not affect the result.
    const bool done = SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(context);
    // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it.
    close(fd);
    return done;
}

TEST(TransportTls, TlsTwelveOffersOnlySuitesWithForwardSecrecy) {
    // The listed suites authenticate with RSA. With the default P256 key they would fail for want
    // of a matching certificate, and the refusals would prove nothing about the server's list.
    const TlsFiles files(test::TestKeyType::Rsa2048);
    test::TestBackendServer server(files.use());
    const auto port = server.server().port();
    struct Case {
        const char* ciphers;
        bool accepted;
    };
    // The first four suites use plain RSA key exchange. The next two have ECDHE but CBC encryption
    // and are refused as well, so the accepted ones are ECDHE with an AEAD cipher.
    const Case cases[] = {
        {"AES128-SHA", false},
        {"AES256-SHA256", false},
        {"AES128-GCM-SHA256", false},
        {"AES256-GCM-SHA384", false},
        {"ECDHE-RSA-AES256-SHA384", false},
        {"ECDHE-RSA-AES128-SHA", false},
        {"ECDHE-RSA-AES128-GCM-SHA256", true},
        {"ECDHE-RSA-AES256-GCM-SHA384", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handshake_with(port, c.ciphers), c.accepted) << c.ciphers;
    }
}

TEST(TransportTls, AKeyFileOtherUsersCanReadIsWarnedAbout) {
    struct Case {
        const char* what;
        std::filesystem::perms mode;
        bool warned;
    };
    using std::filesystem::perms;
    const Case cases[] = {
        {"owner only", perms::owner_read | perms::owner_write, false},
        {"group readable", perms::owner_read | perms::group_read, true},
        {"readable by all",
         perms::owner_read | perms::owner_write | perms::group_read | perms::others_read, true},
    };
    // New files and a new server process per case, so a warning logged for one mode cannot be
    // counted for the next.
    for (const auto& c : cases) {
        const TlsFiles files;
        std::filesystem::permissions(files.key_file, c.mode);
        test::TempDir data;
        test::ServerChildOptions options;
        options.process.log_on_output = true;  // the server's log is its standard error
        options.args = {"--password-cost", "min",
                        "--tls-cert",      files.certificate_file.string(),
                        "--tls-key",       files.key_file.string()};
        test::ServerChild server(data.path() / "data", options);
        // The server has to come up in the warned cases too: a readable key is reported but does
        // not stop the start.
        ASSERT_TRUE(server.up()) << c.what;
        bool warned = false;
        for (const auto& line : server.process().lines()) {
            warned = warned || line.find("is readable by other users") != std::string::npos;
        }
        EXPECT_EQ(warned, c.warned) << c.what << testing::PrintToString(server.process().lines());
    }
}

TEST(TransportTls, MissingOrMismatchedFilesStopTheStart) {
    const TlsFiles files;
    const TlsFiles other;
    test::TempDir data;
    ManualClock clock;
    struct Case {
        const char* name;
        std::filesystem::path certificate;
        std::filesystem::path key;
    };
    // In the last case both files exist and are well formed; what fails is that the key does not
    // belong to the certificate.
    const Case cases[] = {
        {"no certificate file", files.dir.path() / "absent.crt", files.key_file},
        {"no key file", files.certificate_file, files.dir.path() / "absent.key"},
        {"key of another certificate", files.certificate_file, other.key_file},
    };
    for (const auto& c : cases) {
        server::ServerOptions options;
        options.port = 0;
        options.data_dir = data.path();
        options.tls_certificate_file = c.certificate;
        options.tls_key_file = c.key;
        // Constructed outside the try block, so the expected error has to come from start(). An
        // exception from the constructor would fail the test.
        server::BackendServer server(options, clock);
        try {
            server.start();
            // ADD_FAILURE records and carries on, so the remaining cases still run. An exception
            // that is not a std::runtime_error is not caught here and fails the test.
            ADD_FAILURE() << c.name << ": started";
        } catch (const std::runtime_error& error) {
            // The message names the file, never the key's contents.
            EXPECT_EQ(std::string(error.what()).find("PRIVATE KEY"), std::string::npos) << c.name;
        }
    }
}

}  // namespace
}  // namespace kelvaro
