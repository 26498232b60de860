/*
 * Listens on one TCP port, admits connections within the configured limits and spreads them over
 * several event loops with one thread each. start() builds from the bottom up: limits, TLS
 * context, worker pools, shared state, loops and listening socket, and only then the I/O threads.
 * The acceptor lives on the first loop, where each finished accept admits its socket and arms the
 * next one, or waits on a back-off timer when descriptors run out. Each loop also sweeps its own
 * connections for passed deadlines. stop() posts the closing work to the loops, joins all threads
 * and then frees everything in dependency order.
 */
#include "server/transport/transport_server.h"

#include <openssl/ssl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>

#include "server/server_log.h"
#include "server/transport/connection.h"
#include "server/transport/process_resources.h"

namespace kelvaro::server {

using namespace transport_detail;
using boost::system::error_code;

namespace {

// Caps only the figure derived from the open-files limit; a configured max_connections is taken as
// given.
constexpr std::size_t MAX_CONNECTIONS_CEILING = 20000;
constexpr std::size_t DESCRIPTORS_KEPT_BACK = 64;  // database, log, webhook, event loops
constexpr auto FIRST_ACCEPT_BACKOFF = std::chrono::milliseconds(50);
constexpr auto LAST_ACCEPT_BACKOFF = std::chrono::milliseconds(1000);

// TLS 1.2 suites with forward secrecy and authenticated encryption only (ECDHE with AES-GCM or
// ChaCha20-Poly1305): a key stolen later cannot open recorded traffic. TLS 1.3's suites all
// have both and keep OpenSSL's defaults.
constexpr const char* TLS12_CIPHERS =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// A key other users may read is as good as published: said once at start.
void warn_when_key_is_shared(const std::string& key_file) {
    struct stat info {};
    // A file that cannot be examined is passed over in silence. Mode 0640 has the group read bit
    // and warns; 0600 does not.
    if (stat(key_file.c_str(), &info) != 0 || (info.st_mode & (S_IRGRP | S_IROTH)) == 0) {
        return;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    server_log_warning("the TLS key " + key_file + " is readable by other users (mode " + mode +
                       "); make it readable by the server's user only (chmod 600)");
}

// Picks out the accept errors that an immediate retry would only meet again. ENFILE, the
// system-wide file table being full, is compared by its raw number beside Asio's named per-process
// error.
bool out_of_descriptors(const error_code& ec) {
    return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
           ec == asio::error::no_memory ||
           ec == error_code(ENFILE, boost::system::system_category());
}

// Deadlines are checked by each thread's sweep a few times per shortest deadline.
std::chrono::milliseconds sweep_interval(const TransportLimits& limits) {
    // Half the idle timeout counts as a deadline of its own because a silent WebSocket is pinged
    // at that point.
    const auto shortest =
        std::min({limits.frame_deadline, limits.request_deadline, limits.tls_handshake_deadline,
                  limits.write_deadline, limits.idle_timeout / 2});
    // With the default limits the shortest deadline is 10,000 ms, a quarter is 2,500 and the
    // result is 500 ms; a 1,000 ms deadline gives 250. The floor keeps tiny deadlines from turning
    // the sweep into a busy loop.
    return std::clamp(shortest / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(500));
}

// Returns null when neither file is named, which start() takes as TLS off. Any other problem
// throws, so a half-configured server never falls back to plain text.
std::unique_ptr<asio::ssl::context> make_tls_context(const TransportOptions& options) {
    if (options.tls_certificate_file.empty() && options.tls_key_file.empty()) {
        return nullptr;
    }
    if (options.tls_certificate_file.empty() || options.tls_key_file.empty()) {
        throw std::runtime_error("TLS needs both a certificate and a key");
    }
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                         asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
    error_code ec;
    context->use_certificate_chain_file(options.tls_certificate_file, ec);
    if (ec) {
        throw std::runtime_error("cannot use the TLS certificate " + options.tls_certificate_file +
                                 ": " + ec.message());
    }
    // The key's text never reaches a message: only its file name does.
    context->use_private_key_file(options.tls_key_file, asio::ssl::context::pem, ec);
    if (ec) {
        throw std::runtime_error("cannot use the TLS key " + options.tls_key_file + ": " +
                                 ec.message());
    }
    // Each file can load on its own and still not form a pair, so a mismatch is caught here at
    // start and not at the first handshake.
    if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
        throw std::runtime_error("the TLS key " + options.tls_key_file +
                                 " does not belong to the certificate");
    }
    if (SSL_CTX_set_cipher_list(context->native_handle(), TLS12_CIPHERS) != 1) {
        throw std::runtime_error("the TLS cipher suites cannot be set");
    }
    warn_when_key_is_shared(options.tls_key_file);
    // Idle TLS connections give their record buffers back.
    SSL_CTX_set_mode(context->native_handle(), SSL_MODE_RELEASE_BUFFERS);
    return context;
}

}  // namespace

// Once the loops run, the acceptor, back-off state and next_thread are touched only on the first
// loop and so need no lock; running is atomic because every loop reads it.
struct TransportServer::Impl {
    TransportOptions options;
    const RpcDispatcher& dispatcher;
    const HttpRouter& router;
    ConnectionRegistry& registry;

    std::unique_ptr<asio::ssl::context> tls;
    std::optional<asio::thread_pool> workers;
    std::optional<asio::thread_pool> slow_workers;
    std::unique_ptr<Shared> shared;
    // Used only when the options bring no counters.
    RefusalCounters own_refusals;
    std::vector<std::unique_ptr<IoThread>> threads;
    // Declared after threads, as is the back-off timer, so that both are destroyed before the loop
    // they belong to, even when start() throws halfway and stop() has nothing to do.
    std::optional<tcp::acceptor> acceptor;  // on the first thread
    std::optional<asio::steady_timer> backoff_timer;
    std::chrono::milliseconds backoff = FIRST_ACCEPT_BACKOFF;
    std::chrono::milliseconds sweep_every{500};
    std::size_t max_connections = 0;
    std::size_t next_thread = 0;
    // Stays set through repeated failed retries, so one shortage logs one warning and one
    // recovery.
    bool accept_paused = false;
    std::atomic<bool> running{false};
    std::uint16_t bound_port = 0;

    Impl(TransportOptions opts, const RpcDispatcher& d, const HttpRouter& r, ConnectionRegistry& c)
        : options(std::move(opts)), dispatcher(d), router(r), registry(c) {}

    // Keeps a single accept pending. The new socket is bound to the target's loop, picked in turn
    // (with three threads: 0, 1, 2, 0), while the handler runs on the acceptor's own loop.
    void accept() {
        IoThread& target = *threads[next_thread++ % threads.size()];
        acceptor->async_accept(target.ioc,
                               [this, &target](const error_code& ec, tcp::socket socket) {
                                   on_accept(ec, std::move(socket), target);
                               });
    }

    void on_accept(const error_code& ec, tcp::socket socket, IoThread& target) {
        // Returning without another accept() is what ends the accept chain at shutdown.
        if (!running || ec == asio::error::operation_aborted || !acceptor->is_open()) {
            return;
        }
        if (ec) {
            if (out_of_descriptors(ec)) {
                pause_accepting();
                return;
            }
            accept();  // a connection that went away before it was taken, and the like
            return;
        }
        if (accept_paused) {
            accept_paused = false;
            backoff = FIRST_ACCEPT_BACKOFF;
            server_log_info("accepting connections again");
        }
        admit(std::move(socket), target);
        accept();
    }

    // With no descriptor left, the listening socket stays readable and an accept loop that
    // retried at once would spin: wait, longer each time, while connections close.
    void pause_accepting() {
        if (!accept_paused) {
            accept_paused = true;
            server_log_warning(
                "out of file descriptors (" + std::to_string(shared->open_connections.load()) +
                " connections open, open files limit " + std::to_string(open_files_limit()) +
                "): accepting paused, retrying with back-off");
        }
        backoff_timer->expires_after(backoff);
        // The waits run 50, 100, 200, 400, 800 and then 1,000 ms until an accept succeeds, which
        // resets them to 50.
        backoff = std::min(backoff * 2, LAST_ACCEPT_BACKOFF);
        backoff_timer->async_wait([this](const error_code& ec) {
            if (!ec && running) {
                accept();
            }
        });
    }

    // Runs on the first loop, one call at a time, so no other admission can slip in between the
    // check of open_connections and its increment.
    void admit(tcp::socket socket, IoThread& target) {
        error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        if (ec) {
            return;  // already gone
        }
        std::string peer = endpoint.address().to_string();
        std::string key = address_key(peer);
        // Every connection counts, plain HTTP and handshakes too.
        if (shared->open_connections.load() >= max_connections) {
            shared->refusals->count(Refusal::ConnectionLimit);
            socket.close(ec);
            return;
        }
        // Comes after the overall limit, so a connection refused there has taken no address slot
        // that would need giving back.
        if (!shared->addresses.acquire(key)) {
            shared->refusals->count(Refusal::AddressLimit);
            socket.close(ec);
            return;
        }
        shared->open_connections.fetch_add(1);
        socket.set_option(tcp::no_delay(true), ec);
        auto connection = std::make_shared<Connection>(std::move(socket), target, *shared,
                                                       std::move(key), std::move(peer));
        // The connection is built on the first loop's thread but must start on its own; the
        // captured pointer keeps it alive until then.
        asio::post(target.ioc, [connection] { connection->start(); });
    }

    // Arms one timer round, which arms the next only after its walk is done, so rounds on a thread
    // never overlap.
    void sweep(IoThread& thread) {
        thread.sweep_timer.expires_after(sweep_every);
        thread.sweep_timer.async_wait([this, &thread](const error_code& ec) {
            if (ec || !running) {
                return;
            }
            const auto now = steady_now_ms();
            for (Connection* connection = thread.connections.head; connection;) {
                // Read before the check, so the walk can go on even if the check takes this
                // connection off the list.
                Connection* following = connection->next;
                connection->check_deadlines(now);
                connection = following;
            }
            sweep(thread);
        });
    }
};

TransportServer::TransportServer(TransportOptions options, const RpcDispatcher& dispatcher,
                                 const HttpRouter& router, ConnectionRegistry& registry)
    : impl_(std::make_unique<Impl>(std::move(options), dispatcher, router, registry)) {}

// Does nothing more when start() never succeeded or stop() has already run.
TransportServer::~TransportServer() {
    stop();
}

// Throws std::runtime_error for unusable TLS files, a bad address or a port it cannot listen on,
// all before running is set or an I/O thread exists.
void TransportServer::start() {
    auto& impl = *impl_;
    const auto& options = impl.options;
    const int cores = usable_cores();
    const int io_count = options.io_threads > 0 ? options.io_threads : std::clamp(cores, 1, 16);
    const int worker_count =
        options.worker_threads > 0 ? options.worker_threads : std::clamp(cores, 2, 32);
    const int slow_count = std::max(1, options.slow_worker_threads);
    const std::size_t files = open_files_limit();
    // An open-files limit of 1,024 gives 960 connections and one of 100 gives 50, since holding
    // back 64 would leave too few. The result is at least 1.
    impl.max_connections =
        options.limits.max_connections > 0
            ? options.limits.max_connections
            : std::clamp<std::size_t>(
                  files > DESCRIPTORS_KEPT_BACK * 2 ? files - DESCRIPTORS_KEPT_BACK : files / 2, 1,
                  MAX_CONNECTIONS_CEILING);

    impl.tls = make_tls_context(options);
    // Both pools must exist before Shared, which is handed references to them.
    impl.workers.emplace(static_cast<std::size_t>(worker_count));
    impl.slow_workers.emplace(static_cast<std::size_t>(slow_count));
    impl.shared.reset(new Shared{options.limits,
                                 impl.dispatcher,
                                 impl.router,
                                 impl.registry,
                                 *impl.workers,
                                 *impl.slow_workers,
                                 impl.tls.get(),
                                 OriginPolicy(options.allowed_origins),
                                 AddressSlots(options.limits.max_connections_per_address),
                                 {},
                                 {}});
    impl.shared->refusals = options.refusals ? options.refusals : &impl.own_refusals;
    for (int i = 0; i < io_count; ++i) {
        auto thread = std::make_unique<IoThread>();
        thread->scratch = std::make_unique<char[]>(SCRATCH_BYTES);
        impl.threads.push_back(std::move(thread));
    }
    impl.sweep_every = sweep_interval(options.limits);

    error_code ec;
    const auto address = asio::ip::make_address(options.host, ec);
    if (ec) {
        throw std::runtime_error("invalid listen address " + options.host + ": " + ec.message());
    }
    const tcp::endpoint endpoint(address, options.port);
    impl.acceptor.emplace(impl.threads.front()->ioc);
    impl.backoff_timer.emplace(impl.threads.front()->ioc);
    impl.acceptor->open(endpoint.protocol(), ec);
    if (!ec) {
        // Has to come between open and bind; it lets a restarted server bind while old connections
        // on the port still linger in TIME_WAIT.
        impl.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        impl.acceptor->bind(endpoint, ec);
    }
    if (!ec) {
        impl.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        throw std::runtime_error("cannot listen on " + options.host + ":" +
                                 std::to_string(options.port) + ": " + ec.message());
    }
    // Asked of the socket because a configured port of 0 lets the system choose one.
    impl.bound_port = impl.acceptor->local_endpoint().port();
    // Must be set before the loops run: accept and sweep handlers that find it false do not
    // re-arm.
    impl.running = true;
    impl.accept();
    for (auto& thread : impl.threads) {
        // Armed before the thread starts, so run() finds work waiting, and each round's re-arming
        // keeps the loop from running dry.
        impl.sweep(*thread);
        thread->thread = std::thread([&ioc = thread->ioc] {
            // An exception thrown by a handler leaves run(), but the loop is not stopped by it, so
            // calling run() again carries on with the remaining handlers. A normal return ends the
            // thread.
            for (;;) {
                try {
                    ioc.run();
                    return;
                } catch (const std::exception& error) {
                    server_log_error(std::string("connection handler failed: ") + error.what());
                }
            }
        });
    }
    server_log_info("threads: " + std::to_string(io_count) + " I/O, " +
                    std::to_string(worker_count) + " workers, " +
                    std::to_string(options.hash_workers) + " hash workers (" +
                    std::to_string(cores) + " usable cores)");
    server_log_info("connections: at most " + std::to_string(impl.max_connections) + ", " +
                    std::to_string(options.limits.max_connections_per_address) +
                    " per address (open files limit " + std::to_string(files) + ")" +
                    (impl.tls ? "; TLS on" : ""));
}

// Blocks for at least 50 ms and joins the I/O threads, so it must not be called from one of them.
void TransportServer::stop() {
    auto& impl = *impl_;
    // The exchange lets one caller do the teardown; a second returns at once, without waiting for
    // the first to finish.
    if (!impl.running.exchange(false)) {
        return;
    }
    asio::post(impl.threads.front()->ioc, [&impl] {
        error_code ignored;
        impl.acceptor->close(ignored);
        impl.backoff_timer->cancel();
    });
    for (auto& thread : impl.threads) {
        // Posted so that the list and timer are touched on their own thread, where the sweep also
        // uses them.
        asio::post(thread->ioc, [&list = thread->connections, &timer = thread->sweep_timer] {
            timer.cancel();
            for (Connection* connection = list.head; connection;) {
                Connection* following = connection->next;
                connection->shut_down();
                connection = following;
            }
        });
    }
    // Let close frames go out briefly, then stop everything that is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto& thread : impl.threads) {
        thread->ioc.stop();
    }
    for (auto& thread : impl.threads) {
        thread->thread.join();
    }
    // The I/O threads are already joined and can queue nothing more. Both pools are told to stop
    // before either is joined, so they wind down side by side.
    impl.workers->stop();
    impl.slow_workers->stop();
    impl.workers->join();
    impl.slow_workers->join();
    // Work still queued holds connections: drop it before the loops the connections live on.
    impl.workers.reset();
    impl.slow_workers.reset();
    // The acceptor and timer go before the loop they are attached to. Clearing the loops drops
    // pending handlers and the connections they hold, which still refer to Shared, and Shared in
    // turn points at the TLS context.
    impl.acceptor.reset();
    impl.backoff_timer.reset();
    impl.threads.clear();
    impl.shared.reset();
    impl.tls.reset();
}

// Zero until start() has bound the socket; the value is kept after stop().
std::uint16_t TransportServer::port() const {
    return impl_->bound_port;
}

// The listen address as configured.
std::string TransportServer::host() const {
    return impl_->options.host;
}

// Zero before start() and after stop(), when there is no shared state to read.
std::size_t TransportServer::open_connections() const {
    return impl_->shared ? impl_->shared->open_connections.load() : 0;
}

}  // namespace kelvaro::server
