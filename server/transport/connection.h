#pragma once

// Inside the transport only (it brings Asio in): one accepted socket from its first byte to
// its close, and what the connections of the server share. Included by transport_server.cpp
// and connection.cpp.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "server/transport/address_slots.h"
#include "server/transport/connection_registry.h"
#include "server/transport/http_router.h"
#include "server/transport/rpc_dispatcher.h"
#include "server/transport/transport_server.h"
#include "server/transport/websocket_framing.h"
#include "server/transport/websocket_handshake.h"

namespace kelvaro::server::transport_detail {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Shared {
    TransportLimits limits;
    const RpcDispatcher& dispatcher;
    const HttpRouter& router;
    ConnectionRegistry& registry;
    asio::thread_pool& workers;
    asio::thread_pool& slow_workers;
    asio::ssl::context* tls = nullptr;  // null: plain TCP
    OriginPolicy origins;
    AddressSlots addresses;
    std::atomic<std::size_t> open_connections{0};
    // Bytes held for unfinished frames by every connection together.
    std::atomic<std::size_t> unfinished_bytes{0};
    RefusalCounters* refusals = nullptr;  // never null once the server starts
};

class Connection;

// The connections of one I/O thread, for its deadline sweep and for shutting down. Only that
// thread touches it (and the stopping thread, once the I/O threads have ended).
struct ConnectionList {
    Connection* head = nullptr;
    std::size_t size = 0;
    void link(Connection& connection);
    void unlink(Connection& connection);
};

// One thread, one event loop: a connection lives on one of these for its whole life, so its
// own state needs no lock.
struct IoThread {
    ConnectionList connections;       // declared before the loop: outlives what the loop destroys
    std::unique_ptr<char[]> scratch;  // read buffer for this thread's plain connections
    asio::io_context ioc{1};
    asio::steady_timer sweep_timer{ioc};
    std::thread thread;
};

inline constexpr std::size_t SCRATCH_BYTES = 64 * 1024;

// A frame waiting to be written: its header beside a payload that a broadcast shares between
// connections. HTTP responses have no header.
struct OutFrame {
    std::shared_ptr<const std::string> payload;
    std::uint8_t header[ws::MAX_SERVER_HEADER_BYTES] = {};
    std::uint8_t header_bytes = 0;
    std::size_t size() const { return header_bytes + payload->size(); }
};

struct HttpState;
struct TlsState;
struct Job;

// An accepted connection: optionally TLS, then HTTP requests until one upgrades at /ws, then
// WebSocket messages. Every deadline is a number checked by its thread's sweep, so an idle
// connection holds no timer and no read buffer (it waits for readability, then reads into the
// thread's scratch buffer).
class Connection final : public PushConnection, public std::enable_shared_from_this<Connection> {
  public:
    Connection(tcp::socket socket, IoThread& home, Shared& shared, std::string address_key,
               std::string peer_address);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // On the home thread.
    void start();
    void check_deadlines(std::int64_t now_ms);
    void shut_down();

    // Any thread.
    void push_shared(std::shared_ptr<const std::string> frame) override;
    void close() override;
    const void* loop_key() const override { return &home_; }
    void push_batch(std::span<const std::shared_ptr<PushConnection>> same_loop,
                    const std::shared_ptr<const std::string>& frame) override;

    Connection* prev = nullptr;
    Connection* next = nullptr;

  private:
    enum class Phase : std::uint8_t {
        TlsHandshake,
        HttpRequest,
        HttpBusy,
        WebSocket,
        Draining,
        Closed
    };

    void arm_read();
    bool wants_read() const;
    void on_readable(const boost::system::error_code& ec);
    void on_bytes(char* data, std::size_t size);
    void after_io();

    void begin_http();
    void parse_http();
    void refuse_http(std::string response);
    void begin_websocket(std::string response, std::string leftover);

    void feed_frames(char* data, std::size_t size);
    void after_feed(ws::ReadResult result);
    bool on_message(const ws::Incoming& message);
    void take_request(std::string_view frame);
    void close_websocket(std::uint16_t code);

    void enqueue_job(Job job);
    void dispatch(Job job);
    void run_job(Job& job);
    void on_job_done(std::string reply, bool http, bool keep_alive);
    // A deferred handler's reply, and the end of its turn at the workers (which comes first).
    void on_reply(std::string reply);
    void release_job_slot();
    void next_job();
    void resume_reading();

    void queue(OutFrame frame);
    void push_now(std::shared_ptr<const std::string> frame);
    void queue_text(std::string text);
    void queue_raw(std::string bytes);
    void flush();
    void flush_plain();
    void flush_tls();
    void consume_written(std::size_t bytes);
    void wait_writable();
    void on_drained();

    void start_drain();
    void fail();
    void release();
    void count_unfinished();

    tcp::socket socket_;
    IoThread& home_;
    Shared& shared_;
    std::unique_ptr<TlsState> tls_;
    std::unique_ptr<HttpState> http_;
    std::unique_ptr<ws::MessageReader> reader_;
    std::vector<OutFrame> outbox_;
    std::vector<Job> jobs_;  // waiting behind the one this connection has at the workers
    RpcContext context_;
    std::string address_key_;
    std::int64_t deadline_ms_ = 0;  // the phase's deadline (0: none)
    std::int64_t write_deadline_ms_ = 0;
    std::int64_t last_received_ms_ = 0;
    std::uint64_t units_at_deadline_ = 0;
    std::size_t outbox_head_ = 0;
    std::size_t write_offset_ = 0;  // bytes of the first waiting frame already written
    std::size_t queued_bytes_ = 0;
    std::size_t unfinished_counted_ = 0;
    std::size_t tls_frames_writing_ = 0;
    std::uint16_t in_flight_ = 0;
    Phase phase_ = Phase::HttpRequest;
    bool reading_ = false;
    bool writing_ = false;
    bool job_out_ = false;
    bool paused_ = false;
    bool ping_sent_ = false;
    bool registered_ = false;
    bool close_after_flush_ = false;
    bool linked_ = false;
    bool released_ = false;
};

std::int64_t steady_now_ms();

}  // namespace kelvaro::server::transport_detail
