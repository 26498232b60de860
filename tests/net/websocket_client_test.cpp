/*
 * Runs WebSocketClient against peers in the same process and checks how each way a connection can
 * go is reported. connect either returns an open client or throws NetError; receive does not throw
 * for a quiet or ended connection but returns Timeout or Closed. A scripted peer plays its waits,
 * frames and closes in the listed order, and the tests that expect a frame or a drop send a text
 * first. The TLS peer echoes what it gets and supplies the certificate that a test may choose to
 * trust.
 */
#include "net/websocket_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "net/net_error.h"
#include "net_support/scripted_ws_peer.h"
#include "net_support/tls_ws_peer.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::PeerStep;
using test::ScriptedWsPeer;

TEST(WebSocketClient, ReceiveTimeoutIsToldApartFromClose) {
    // The peer stays silent for 400 ms, so the 100 ms receive below runs out well before "first"
    // is sent, and the 3 s receives leave ample room for the rest.
    ScriptedWsPeer peer({0ms,
                         {PeerStep::wait(400ms), PeerStep::send("first"), PeerStep::wait(300ms),
                          PeerStep::close_frame()}});
    auto client = WebSocketClient::connect(peer.url(), 2s);
    client->send_text("hello");
    // Nothing within 100 ms: a timeout, and the connection stays usable.
    EXPECT_EQ(client->receive(100ms).status, ReceiveStatus::Timeout);
    EXPECT_TRUE(client->is_open());
    auto frame = client->receive(3s);
    ASSERT_EQ(frame.status, ReceiveStatus::Message);
    EXPECT_EQ(frame.text, "first");
    EXPECT_EQ(client->receive(3s).status, ReceiveStatus::Closed);
    // Closed is lasting: a further receive reports it again instead of waiting for its limit.
    EXPECT_EQ(client->receive(10ms).status, ReceiveStatus::Closed);
    EXPECT_THROW(client->send_text("late"), NetError);
    EXPECT_EQ(peer.session(0).first_frame, "hello");
}

TEST(WebSocketClient, AbruptDropIsClosed) {
    // The peer goes away without a close frame, and the caller sees the same status as after an
    // orderly close.
    ScriptedWsPeer peer({0ms, {PeerStep::drop()}});
    auto client = WebSocketClient::connect(peer.url(), 2s);
    client->send_text("x");
    EXPECT_EQ(client->receive(3s).status, ReceiveStatus::Closed);
}

TEST(WebSocketClient, FramesOverTheLimitEndTheConnection) {
    // The oversized frame is not skipped in favour of "small": the receive reports Closed.
    ScriptedWsPeer peer({0ms, {PeerStep::send(std::string(2000, 'a')), PeerStep::send("small")}});
    WebSocketOptions options;
    options.max_frame_bytes = 1000;
    auto client = WebSocketClient::connect(peer.url(), 2s, options);
    client->send_text("x");
    EXPECT_EQ(client->receive(3s).status, ReceiveStatus::Closed);
}

TEST(WebSocketClient, FramesAtTheLimitArrive) {
    // The limit is inclusive: 1000 bytes pass with a maximum of 1000.
    ScriptedWsPeer peer({0ms, {PeerStep::send(std::string(1000, 'a'))}});
    WebSocketOptions options;
    options.max_frame_bytes = 1000;
    auto client = WebSocketClient::connect(peer.url(), 2s, options);
    client->send_text("x");
    const auto frame = client->receive(3s);
    ASSERT_EQ(frame.status, ReceiveStatus::Message);
    EXPECT_EQ(frame.text.size(), 1000u);
}

TEST(WebSocketClient, ConnectFailures) {
    const auto port = test::unused_loopback_port();
    EXPECT_THROW(WebSocketClient::connect("ws://127.0.0.1:" + std::to_string(port) + "/ws", 1s),
                 NetError);
    EXPECT_THROW(WebSocketClient::connect("http://127.0.0.1:1/", 1s), NetError);
    EXPECT_THROW(WebSocketClient::connect("garbage", 1s), NetError);
    // The peer's delay of 1200 ms is longer than the 300 ms allowed, so connect has to give up by
    // its own limit although something is listening.
    ScriptedWsPeer slow({1200ms, {}});
    EXPECT_THROW(WebSocketClient::connect(slow.url(), 300ms), NetError);
}

TEST(WebSocketClient, WssWithoutTrustedCertificateFails) {
    // The scripted peer speaks plain WebSocket, so the TLS handshake cannot succeed; a
    // secure URL must never fall back to an unverified or plain connection.
    ScriptedWsPeer peer({0ms, {}});
    EXPECT_THROW(
        WebSocketClient::connect("wss://127.0.0.1:" + std::to_string(peer.port()) + "/ws", 2s),
        NetError);
}

TEST(WebSocketClient, WssVerifiesTheCertificateAndTheAddress) {
    test::TlsWsPeer peer("127.0.0.1");
    // Not in the system store: refused.
    EXPECT_THROW(WebSocketClient::connect(peer.url(), 3s), NetError);

    // Trusted, and naming the address connected to: a working encrypted connection.
    WebSocketOptions trusted;
    // The extra certificate applies to connections made with these options; the refused attempt
    // above used the defaults.
    trusted.extra_ca_pem = peer.certificate_pem();
    auto client = WebSocketClient::connect(peer.url(), 3s, trusted);
    client->send_text("over tls");
    const auto echo = client->receive(3s);
    ASSERT_EQ(echo.status, ReceiveStatus::Message);
    EXPECT_EQ(echo.text, "over tls");
    client->close();

    // Trusted but issued for another address: refused.
    test::TlsWsPeer other("127.0.0.2");
    WebSocketOptions trusted_other;
    trusted_other.extra_ca_pem = other.certificate_pem();
    EXPECT_THROW(WebSocketClient::connect(other.url(), 3s, trusted_other), NetError);

    WebSocketOptions broken;
    // Text that holds no certificate leads to the same NetError as a refused one.
    broken.extra_ca_pem = "not a certificate";
    EXPECT_THROW(WebSocketClient::connect(peer.url(), 3s, broken), NetError);
}

TEST(WebSocketClient, WakeEndsALongReceiveAndKeepsTheConnection) {
    ScriptedWsPeer peer({0ms, {PeerStep::wait(300ms), PeerStep::send("late")}});
    auto client = WebSocketClient::connect(peer.url(), 2s);
    client->send_text("hello");
    // An hour-long receive on another thread ends only through the wake.
    ReceiveResult woken;
    std::thread receiver([&] { woken = client->receive(std::chrono::hours(1)); });
    // This may run before the other thread has entered receive. The test passes either way because
    // a wake is remembered until a receive uses it up.
    client->wake();
    receiver.join();
    EXPECT_EQ(woken.status, ReceiveStatus::Timeout);
    EXPECT_TRUE(client->is_open());
    // A wake with no receive under way ends the next one; the frame still arrives later.
    client->wake();
    EXPECT_EQ(client->receive(std::chrono::hours(1)).status, ReceiveStatus::Timeout);
    // Each wake ended one receive, so this one waits normally and gets the frame the peer held
    // back for 300 ms.
    const ReceiveResult frame = client->receive(3s);
    ASSERT_EQ(frame.status, ReceiveStatus::Message);
    EXPECT_EQ(frame.text, "late");
}

TEST(WebSocketClient, CloseIsIdempotentAndSentToThePeer) {
    ScriptedWsPeer peer({0ms, {}});
    auto client = WebSocketClient::connect(peer.url(), 2s);
    client->send_text("x");
    client->close();
    // The second call must do nothing and must not throw.
    client->close();
    EXPECT_FALSE(client->is_open());
    // The peer's own record shows that a close frame was sent, not merely that the socket was
    // shut.
    EXPECT_TRUE(peer.session(0).client_sent_close);
}

}  // namespace
}  // namespace kelvaro
