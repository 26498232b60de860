#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_store.h"

namespace kelvaro::test {

// A scripted end of a peer-match connection on the loopback network, in plain sockets (not
// the adapter under test): bytes out exactly as given, lines in. Every wait is bounded.
class LineSocket {
  public:
    // Connects to 127.0.0.1:port; throws std::runtime_error when it cannot.
    static LineSocket connect_to(int port);
    explicit LineSocket(int fd) : fd_(fd) {}
    LineSocket(LineSocket&& other) noexcept;
    LineSocket(const LineSocket&) = delete;
    LineSocket& operator=(const LineSocket&) = delete;
    ~LineSocket();

    bool send(std::string_view bytes);
    // The next whole line (without its line feed), none when nothing came within `limit`.
    std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Lines until one is a message `want` accepts; that message, or none within `limit`.
    std::optional<Json> read_until(const std::function<bool(const Json&)>& want,
                                   std::chrono::milliseconds limit = std::chrono::seconds(5));
    // True when the other end closes within `limit`; whatever arrives meanwhile is dropped.
    bool closed_within(std::chrono::milliseconds limit);
    void close();

  private:
    bool fill(std::chrono::milliseconds limit);
    int fd_ = -1;
    bool ended_ = false;
    std::string buffer_;
};

// A scripted peer host: listens on 127.0.0.1 (a port from the system) and accepts one
// connection at a time.
class LineListener {
  public:
    LineListener();
    ~LineListener();
    LineListener(const LineListener&) = delete;
    LineListener& operator=(const LineListener&) = delete;
    int port() const { return port_; }
    std::optional<LineSocket> accept(std::chrono::milliseconds limit = std::chrono::seconds(5));

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Waits (real time, bounded) until `done` holds; true when it did.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace kelvaro::test
