#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace kelvaro {

enum class TcpReadStatus {
    Data,        // `bytes` were read
    WouldBlock,  // nothing waiting
    Closed,      // the peer closed the connection (an empty read)
    Failed       // any other read failure
};

struct TcpReadResult {
    TcpReadStatus status = TcpReadStatus::Failed;
    std::size_t bytes = 0;
};

inline constexpr std::size_t DEFAULT_TCP_OUTBOX_LIMIT = 1 << 20;

// One TCP connection with TCP_NODELAY set, non-blocking once connected: reads return at once,
// sends take what the socket takes now and keep the rest queued (up to a limit) for the next
// send or flush. One reading thread and one sending thread may use it at the same time.
class TcpStream {
  public:
    // Connects to `host` (a name or an address as text) within `timeout`, giving up early when
    // `stop` is requested. Throws NetError on a refusal, a failure or the timeout.
    static std::unique_ptr<TcpStream> connect(const std::string& host, int port,
                                              std::chrono::milliseconds timeout,
                                              const std::stop_token& stop = {});
    // Takes over a connected socket descriptor (from an accept).
    static std::unique_ptr<TcpStream> adopt(int fd);

    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Up to `size` bytes of what is waiting, without blocking.
    TcpReadResult read_some(char* buffer, std::size_t size);
    // Waits up to `timeout` until bytes (or the peer's close) can be read.
    bool wait_readable(std::chrono::milliseconds timeout);

    // Queues `bytes` behind what is already waiting and sends what the socket takes now.
    // False when the connection failed, or when the queue would pass its limit (then `bytes`
    // are not queued): a peer that stopped reading.
    bool send(std::string_view bytes);
    // Sends what is queued; false when the connection failed.
    bool flush();
    std::size_t queued() const;
    void set_outbox_limit(std::size_t bytes) { outbox_limit_ = bytes; }

    // Ends both directions; the other side (and a read on this one) then sees the close.
    void shutdown() noexcept;
    // "address:port" of the other end, for log lines.
    std::string peer_address() const;

  private:
    explicit TcpStream(int fd);
    bool flush_locked();

    int fd_;
    mutable std::mutex send_mutex_;
    std::string outbox_;
    std::size_t outbox_limit_ = DEFAULT_TCP_OUTBOX_LIMIT;
    bool send_failed_ = false;
};

}  // namespace kelvaro
