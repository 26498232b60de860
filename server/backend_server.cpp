#include "server/backend_server.h"

#include <optional>

#include "server/accounts/account_handlers.h"
#include "server/availability/availability_handlers.h"
#include "server/server_services.h"
#include "server/storage/database.h"
#include "server/transport/transport_server.h"

namespace kelvaro::server {

struct BackendServer::Impl {
    ServerOptions options;
    Clock& clock;
    std::optional<Database> database;
    std::optional<PlayerStore> players;
    std::optional<SessionStore> sessions;
    std::optional<ServerValues> values;
    std::optional<PasswordHasher> hasher;
    ConnectionRegistry connections;
    std::optional<ServerServices> services;
    RpcDispatcher dispatcher;
    HttpRouter router;
    std::optional<TransportServer> transport;

    Impl(ServerOptions opts, Clock& c) : options(std::move(opts)), clock(c) {}
};

BackendServer::BackendServer(ServerOptions options, Clock& clock)
    : impl_(std::make_unique<Impl>(std::move(options), clock)) {}

BackendServer::~BackendServer() { stop(); }

void BackendServer::start() {
    auto& impl = *impl_;
    impl.database.emplace(database_path(impl.options.data_dir));
    impl.players.emplace(*impl.database);
    impl.sessions.emplace(*impl.database);
    impl.values.emplace(*impl.database);
    impl.hasher.emplace(impl.options.password_limits, impl.options.hash_workers);
    impl.services.emplace(ServerServices{impl.clock, *impl.players, *impl.sessions, *impl.values,
                                         *impl.hasher, impl.connections});
    add_availability_handlers(impl.dispatcher, *impl.services);
    add_account_handlers(impl.dispatcher, *impl.services);
    add_availability_routes(impl.router, *impl.services);

    TransportOptions transport;
    transport.host = impl.options.host;
    transport.port = impl.options.port;
    transport.io_threads = impl.options.io_threads;
    transport.worker_threads = impl.options.worker_threads;
    transport.slow_worker_threads = impl.options.hash_workers;
    impl.transport.emplace(transport, impl.dispatcher, impl.router, impl.connections);
    impl.transport->start();
}

void BackendServer::stop() {
    if (impl_ && impl_->transport) {
        impl_->transport->stop();
    }
}

std::uint16_t BackendServer::port() const {
    return impl_->transport ? impl_->transport->port() : 0;
}

std::string BackendServer::host() const { return impl_->options.host; }

std::string BackendServer::address() const {
    const std::string& host = impl_->options.host;
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port());
}

std::size_t BackendServer::open_connections() const { return impl_->connections.size(); }

}  // namespace kelvaro::server
