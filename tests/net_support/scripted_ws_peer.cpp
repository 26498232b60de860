/*
 * Runs a blocking WebSocket server on one background thread. The thread accepts a connection,
 * reads the client's first frame, plays the scripted steps, and files a PeerSession before it
 * accepts the next one. Test threads share `accepted` and `sessions` with it under `mutex`, and
 * `changed` wakes those waiting for a session to be filed. The destructor raises `stopping`,
 * releases the blocked accept and joins the thread. Two small helpers provide a port nobody
 * listens on and one where connections succeed but go unanswered.
 */
#include "net_support/scripted_ws_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace kelvaro::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct ScriptedWsPeer::Impl {
    PeerScript script;
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<PeerSession> sessions;
    int accepted = 0;
    std::thread thread;

    void serve_one(tcp::socket socket) {
        PeerSession seen;
        try {
            // Never hang a test: a silent client ends the session after a few seconds.
            timeval limit{5, 0};
            setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            // The TCP connection is already open here, so during this delay the client sees a
            // connected socket whose upgrade request gets no answer.
            std::this_thread::sleep_for(script.handshake_delay);
            websocket::stream<tcp::socket> ws(std::move(socket));
            // 4 << 20 is 4,194,304 bytes; a longer message makes the read fail and ends the
            // session.
            ws.read_message_max(4 << 20);
            ws.accept();
            beast::flat_buffer buffer;
            ws.read(buffer);
            seen.first_frame = beast::buffers_to_string(buffer.data());
            buffer.consume(buffer.size());
            std::string id;
            // With exceptions switched off, bad JSON yields a discarded value that is not an
            // object, so `id` stays empty and each "{id}" in the script is replaced by nothing.
            const auto parsed = nlohmann::json::parse(seen.first_frame, nullptr, false);
            if (parsed.is_object() && parsed.contains("id") && parsed["id"].is_string()) {
                id = parsed["id"].get<std::string>();
            }
            bool open = true;
            for (const auto& step : script.steps) {
                if (!open) {
                    break;
                }
                switch (step.kind) {
                    case PeerStep::Kind::Send: {
                        std::string text = step.text;
                        // The search resumes behind the inserted id, so an id that itself contains
                        // "{id}" is not expanded again, which would never end. In {"id":"{id}"}
                        // with id 7, the match is at 7 and the next search starts at 8.
                        for (auto at = text.find("{id}"); at != std::string::npos;
                             at = text.find("{id}", at + id.size())) {
                            text.replace(at, 4, id);
                        }
                        ws.text(true);
                        ws.write(asio::buffer(text));
                        break;
                    }
                    case PeerStep::Kind::Wait:
                        std::this_thread::sleep_for(step.delay);
                        break;
                    case PeerStep::Kind::CloseFrame:
                        // Sends the close frame and waits for the client's answer.
                        // `client_sent_close` stays false even then, because only the read loop
                        // after the steps sets it.
                        ws.close(websocket::close_code::normal);
                        open = false;
                        break;
                    case PeerStep::Kind::Drop: {
                        beast::error_code ignored;
                        // Acts on the TCP socket beneath the WebSocket stream, which skips the
                        // closing handshake. The error code keeps a client that has already gone
                        // from raising an exception.
                        ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
                        ws.next_layer().close(ignored);
                        open = false;
                        break;
                    }
                }
            }
            // A script that did not close leaves the ending to the client: further frames are read
            // and discarded until a read fails. Only error::closed means a close frame came; a
            // plain disconnect gives another error.
            if (open) {
                beast::error_code ec;
                for (;;) {
                    ws.read(buffer, ec);
                    buffer.consume(buffer.size());
                    if (ec) {
                        seen.client_sent_close = ec == websocket::error::closed;
                        break;
                    }
                }
            }
        } catch (const std::exception&) {
        }
        // Also reached after an exception, so a failed handshake or write still files a session
        // with whatever was seen. That keeps session indexes in step with the order of
        // connections.
        seen.ended = true;
        std::lock_guard lock(mutex);
        sessions.push_back(std::move(seen));
        changed.notify_all();
    }

    void run() {
        while (!stopping) {
            tcp::socket socket(ioc);
            beast::error_code ec;
            acceptor.accept(socket, ec);
            // `stopping` is checked again because the connection just accepted may be the
            // destructor's own, which must be neither counted nor served.
            if (ec || stopping) {
                return;
            }
            {
                // The lock must be released before serve_one, which takes the same non-recursive
                // mutex. Counting here means connections() includes a session still running.
                std::lock_guard lock(mutex);
                ++accepted;
            }
            serve_one(std::move(socket));
        }
    }
};

ScriptedWsPeer::ScriptedWsPeer(PeerScript script) : impl_(std::make_unique<Impl>()) {
    impl_->script = std::move(script);
    // Port 0 lets the system choose a free port; local_endpoint() reports the choice after the
    // bind.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    // Started last, since run() uses the script and the listening acceptor at once.
    impl_->thread = std::thread([this] { impl_->run(); });
}

ScriptedWsPeer::~ScriptedWsPeer() {
    // Must be set before the waking connection is made, or run() could serve that connection as a
    // client.
    impl_->stopping = true;
    {
        // Wake the blocking accept with a connection of our own.
        beast::error_code ignored;
        asio::io_context ioc;
        tcp::socket waker(ioc);
        waker.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), impl_->port), ignored);
    }
    // Waits for a session in progress to play out its script. The thread uses Impl's members, so
    // they may be destroyed only after this.
    impl_->thread.join();
}

std::string ScriptedWsPeer::url() const {
    return "ws://127.0.0.1:" + std::to_string(impl_->port) + "/ws";
}

std::uint16_t ScriptedWsPeer::port() const {
    return impl_->port;
}

int ScriptedWsPeer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

PeerSession ScriptedWsPeer::session(int index, std::chrono::milliseconds limit) {
    std::unique_lock lock(impl_->mutex);
    // Index 0 needs one filed session, index 1 needs two. The predicate covers sessions filed
    // before the call as well as spurious wake-ups.
    impl_->changed.wait_for(lock, limit,
                            [&] { return static_cast<int>(impl_->sessions.size()) > index; });
    if (static_cast<int>(impl_->sessions.size()) <= index) {
        // On a timeout the caller gets a default session, recognisable by `ended` being false.
        return {};
    }
    return impl_->sessions[static_cast<std::size_t>(index)];
}

std::uint16_t unused_loopback_port() {
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    // Read before the close, because a closed acceptor has no local endpoint.
    const auto port = acceptor.local_endpoint().port();
    acceptor.close();
    return port;
}

AcceptingPort::AcceptingPort() {
    // Every address, so that a probe of 127.0.0.5 finds it as one of 127.0.0.1 does; the test's
    // own connections come only from loopback.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroing leaves sin_port at 0, so bind picks a free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof(address);
    // The system completes connections to a listening socket by itself, so no accept call is
    // needed. If any step fails, port_ stays 0.
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::listen(fd_, 64) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port_ = ntohs(address.sin_port);
    }
}

AcceptingPort::~AcceptingPort() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace kelvaro::test
