#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/tcp_stream.h"

namespace kelvaro {

// A listening TCP socket that never blocks: `accept` hands out one waiting connection or none.
class TcpListener {
  public:
    // Binds `bind_address` ("0.0.0.0" for every IPv4 address) on `port` (0: one the system
    // picks) with address reuse and TCP_NODELAY, listening with `backlog`. Throws NetError.
    static std::unique_ptr<TcpListener> open(const std::string& bind_address, int port,
                                             int backlog);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // The bound port.
    int port() const { return port_; }
    // A waiting connection (non-blocking, TCP_NODELAY), or none.
    std::unique_ptr<TcpStream> accept();

  private:
    TcpListener(int fd, int port) : fd_(fd), port_(port) {}
    int fd_;
    int port_;
};

}  // namespace kelvaro
