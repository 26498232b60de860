#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvaro::test {

// One thing the peer does after it has read the client's first frame.
struct PeerStep {
    enum class Kind { Send, Wait, CloseFrame, Drop };
    Kind kind = Kind::Send;
    std::string text;  // for Send: "{id}" is replaced by the id of the client's request
    std::chrono::milliseconds delay{0};

    static PeerStep send(std::string text) { return {Kind::Send, std::move(text), {}}; }
    static PeerStep wait(std::chrono::milliseconds ms) { return {Kind::Wait, {}, ms}; }
    static PeerStep close_frame() { return {Kind::CloseFrame, {}, {}}; }
    static PeerStep drop() { return {Kind::Drop, {}, {}}; }  // TCP close without a close frame
};

struct PeerScript {
    // Time between accepting the TCP connection and answering the WebSocket handshake.
    std::chrono::milliseconds handshake_delay{0};
    std::vector<PeerStep> steps;
};

// How the client ended one connection, as the peer saw it.
struct PeerSession {
    std::string first_frame;
    bool client_sent_close = false;  // a WebSocket close frame arrived
    bool ended = false;
};

// A misbehaving WebSocket server on 127.0.0.1 for client tests: serves connections one after
// another, each by the same script.
class ScriptedWsPeer {
  public:
    explicit ScriptedWsPeer(PeerScript script);
    ~ScriptedWsPeer();

    std::string url() const;  // ws://127.0.0.1:PORT/ws
    std::uint16_t port() const;
    int connections() const;
    // Waits (bounded) until the peer has finished session `index` and returns what it saw.
    PeerSession session(int index, std::chrono::milliseconds limit = std::chrono::seconds(10));

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A loopback port with nothing listening on it (bound once, then released).
std::uint16_t unused_loopback_port();

// A port that accepts connections on every loopback address (a would-be peer host the server
// can reach); nothing is ever read or answered. Closed when it goes.
class AcceptingPort {
  public:
    AcceptingPort();
    ~AcceptingPort();
    AcceptingPort(const AcceptingPort&) = delete;
    AcceptingPort& operator=(const AcceptingPort&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace kelvaro::test
