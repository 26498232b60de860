/*
 * Builds the backend's parts in dependency order, joins them to one another and takes them down
 * again. start() opens the storage under the folder lock, creates the stores and the match, lobby
 * and hashing parts on top of it, fills the dispatcher and the router, and only then lets the
 * transport accept requests. Handlers reach the shared parts through one ServerServices value.
 * stop() ends background work first, then the lobbies, the transport and the hash queue, while the
 * database stays open until Impl is destroyed.
 */
#include "server/backend_server.h"

#include <optional>

#include "server/accounts/account_handlers.h"
#include "server/availability/availability_handlers.h"
#include "server/coins/coin_routes.h"
#include "server/data_folder.h"
#include "server/data_folder_lock.h"
#include "server/economy/economy_handlers.h"
#include "server/housekeeping.h"
#include "server/lobbies/lobby_handlers.h"
#include "server/lobbies/lobby_presence_sweep.h"
#include "server/matches/match_handlers.h"
#include "server/moderation/moderation_handlers.h"
#include "server/moderation/report_handlers.h"
#include "server/operations_routes.h"
#include "server/progress/progress_handlers.h"
#include "server/push/operator_event_watcher.h"
#include "server/push/push_handlers.h"
#include "server/ranking/ranking_handlers.h"
#include "server/server_services.h"
#include "server/social/profile_about_handler.h"
#include "server/social/social_handlers.h"
#include "server/storage/database.h"
#include "server/storage/lobby_id_store.h"
#include "server/transport/transport_server.h"

namespace kelvaro::server {

// Members are destroyed in reverse order of declaration, so a part must stand below the parts it
// uses: the stores below the database, the lobbies below the match runner. Most are optional
// because they need the open database or another part that exists only after start() has begun. An
// empty optional also tells stop() and the getters that start() did not get that far.
struct BackendServer::Impl {
    ServerOptions options;
    Clock& clock;
    // Before the database, so it is let go only once the database is closed.
    std::optional<DataFolderLock> folder_lock;
    std::optional<Database> database;
    std::optional<PlayerStore> players;
    std::optional<SessionStore> sessions;
    std::optional<ServerValues> values;
    std::optional<PasswordHasher> hasher;
    std::optional<GameSessionStore> game_sessions;
    std::optional<CoinStore> coins;
    std::optional<RedeemCodeStore> codes;
    std::optional<SummerLedger> summer;
    std::optional<EventLogStore> events;
    std::optional<WebhookForwarder> webhook;
    std::optional<LobbyIdStore> lobby_ids;
    std::optional<RankingStore> ranking;
    std::optional<FriendStore> friends;
    std::optional<ReportStore> reports;
    std::optional<RateLimiter> push_actions;
    // Built with Impl and not in start(), so the connection counts can be read, as zero, before
    // the server runs.
    ConnectionRegistry connections;
    std::optional<ServerMatchRunner> match_runner;
    std::optional<LobbyHall> lobbies;
    std::optional<ServerServices> services;
    // One set of counters shared by the dispatcher, the operations routes and the transport, which
    // get its address or a reference; it has to outlive the transport.
    RefusalCounters refusals;
    RpcDispatcher dispatcher;
    HttpRouter router;
    std::optional<LoginThrottle> login_throttle;
    std::optional<TransportServer> transport;
    std::optional<OperatorEventWatcher> operator_watcher;
    std::optional<Housekeeping> housekeeping;
    std::optional<LobbyPresenceSweep> lobby_sweep;
    // Last, so it goes first: its waiting work holds connections of the transport.
    std::optional<HashQueue> hash_queue;

    Impl(ServerOptions opts, Clock& c) : options(std::move(opts)), clock(c) {}
};

BackendServer::BackendServer(ServerOptions options, Clock& clock)
    : impl_(std::make_unique<Impl>(std::move(options), clock)) {}

// Also covers a start() that threw halfway, since stop() checks which parts exist. After an
// explicit stop() the same calls are made a second time, so the stop functions of the parts have
// to bear being repeated.
BackendServer::~BackendServer() {
    stop();
}

// The order below is the order of dependencies: a part is emplaced after those it is given,
// because dereferencing an empty optional is undefined. An exception leaves the parts built so far
// in place, and the destructor clears them away.
void BackendServer::start() {
    auto& impl = *impl_;
    // Nothing here opens the database file but SQLite (see data_folder.h).
    secure_data_folder(impl.options.data_dir);
    // Taken before the database is opened. restore_database() takes the same lock, so a server and
    // a restore cannot work on one folder at the same time.
    impl.folder_lock.emplace(impl.options.data_dir);
    const auto database_file = database_path(impl.options.data_dir);
    report_other_database_users(database_file);
    impl.database.emplace(database_file);
    check_own_database_lock(database_file);
    impl.players.emplace(*impl.database);
    impl.sessions.emplace(*impl.database);
    impl.values.emplace(*impl.database);
    impl.hasher.emplace(impl.options.password_limits, impl.options.hash_workers);
    impl.game_sessions.emplace(*impl.database);
    impl.coins.emplace(*impl.database);
    impl.codes.emplace(*impl.database);
    impl.summer.emplace(*impl.database);
    impl.events.emplace(*impl.database);
    impl.webhook.emplace(impl.options.webhook_url);
    impl.lobby_ids.emplace(*impl.database);
    impl.friends.emplace(*impl.database);
    impl.reports.emplace(*impl.database);
    impl.ranking.emplace(*impl.database);
    impl.push_actions.emplace(impl.options.push_actions);
    impl.match_runner.emplace(
        MatchRunnerParts{impl.clock, *impl.players, impl.connections,
                         MatchRecords(*impl.database, *impl.game_sessions, *impl.coins)});
    impl.lobbies.emplace(impl.options.lobby, impl.connections, *impl.match_runner);
    // The runner and the lobbies need each other. The lobbies take the runner in their
    // constructor, so the runner is built first and gets its way back to them here, before its
    // threads start at the end of start().
    impl.match_runner->set_hooks(lobby_match_hooks(*impl.lobbies, impl.connections));
    const LoginLimits& limits = impl.options.login_limits;
    impl.login_throttle.emplace(limits);
    // The callback lets the queue ask whether the connection behind a piece of work is still
    // registered, by id, without holding on to the registry itself.
    impl.hash_queue.emplace(
        impl.options.hash_workers,
        HashQueue::Limits{limits.queue_max, limits.queue_max_per_address},
        [&connections = impl.connections](std::uint64_t id) { return connections.contains(id); });
    // The other direction of the same link: when a connection leaves the registry, the queue is
    // told to drop what waits for it. Registered before the transport starts, so no connection can
    // leave unnoticed.
    impl.connections.on_remove(
        [&queue = *impl.hash_queue](std::uint64_t id) { queue.drop_connection(id); });
    // The parts are passed by position, so a new one must be added at the same place here as in
    // ServerServices.
    impl.services.emplace(ServerServices{
        impl.clock, *impl.players, *impl.sessions, *impl.values, *impl.hasher, impl.connections,
        *impl.game_sessions, *impl.coins, *impl.codes, *impl.events, *impl.webhook,
        *impl.hash_queue, *impl.login_throttle, *impl.summer, *impl.ranking, *impl.friends,
        *impl.reports, *impl.push_actions});
    // Handlers and routes are all added before the transport starts, so no request meets a
    // half-filled dispatcher or router. Those that need more than the shared services, such as the
    // lobbies or the match runner, get it as an extra argument.
    add_availability_handlers(impl.dispatcher, *impl.services);
    add_account_handlers(impl.dispatcher, *impl.services);
    add_profile_about_handler(impl.dispatcher, *impl.services);
    add_progress_handlers(impl.dispatcher, *impl.services);
    add_push_handlers(impl.dispatcher, *impl.services, lobby_members(*impl.lobbies));
    add_lobby_handlers(impl.dispatcher, *impl.services, *impl.lobbies, *impl.lobby_ids);
    add_moderation_handlers(impl.dispatcher, *impl.services);
    add_report_handlers(impl.dispatcher, *impl.services);
    add_match_handlers(impl.dispatcher, *impl.services, *impl.match_runner);
    add_economy_handlers(impl.dispatcher, *impl.services);
    add_social_handlers(impl.dispatcher, *impl.services);
    add_availability_routes(impl.router, *impl.services);
    add_coin_routes(impl.router, *impl.services);
    add_ranking_handlers(impl.dispatcher, impl.router, *impl.services);
    impl.dispatcher.count_refusals_in(&impl.refusals);
    // The two lambdas read their numbers when they are called. The transport does not exist yet at
    // this point, hence its check for an empty optional; the hash queue was built above and needs
    // none.
    add_operations_routes(
        impl.router, {impl.options.metrics_token, impl.options.metrics_from_anywhere},
        OperationsSources{
            *impl.database, impl.dispatcher, impl.connections, impl.refusals, *impl.match_runner,
            [&impl] { return impl.transport ? impl.transport->open_connections() : 0; },
            [&impl] { return impl.hash_queue->stats(); }},
        impl.refusals);

    TransportOptions transport;
    transport.host = impl.options.host;
    transport.port = impl.options.port;
    transport.io_threads = impl.options.io_threads;
    transport.worker_threads = impl.options.worker_threads;
    // Password hashing has its own workers in the hash queue; nothing else is slow.
    transport.slow_worker_threads = 1;
    transport.hash_workers = impl.options.hash_workers;
    transport.limits = impl.options.limits;
    transport.allowed_origins = impl.options.allowed_origins;
    transport.tls_certificate_file = impl.options.tls_certificate_file.string();
    transport.tls_key_file = impl.options.tls_key_file.string();
    transport.refusals = &impl.refusals;
    impl.transport.emplace(transport, impl.dispatcher, impl.router, impl.connections);
    // Requests can arrive from here on. The background parts are created afterwards, so if
    // listening fails and throws, none of them has been started.
    impl.transport->start();
    impl.operator_watcher.emplace(*impl.services, impl.options.operator_poll_interval);
    impl.housekeeping.emplace(*impl.services, impl.options.housekeeping_interval);
    impl.lobby_sweep.emplace(*impl.lobbies, impl.clock, impl.options.lobby.sweep_interval);
    impl.match_runner->start_threads();
}

// The order matters: whatever acts by itself goes before the things it acts on. Parts ended with
// reset() are destroyed here, while those ended with stop() or close_all() remain as objects until
// Impl goes, so the getters can still ask them.
void BackendServer::stop() {
    if (!impl_) {
        return;
    }
    // The sweep works on the lobbies, so it ends before they are closed below. reset() does
    // nothing on an empty optional.
    impl_->lobby_sweep.reset();
    if (impl_->match_runner) {
        // Members get their match's last state and the match is booked while all is open.
        impl_->match_runner->stop();
    }
    impl_->housekeeping.reset();
    impl_->operator_watcher.reset();
    if (impl_->lobbies) {
        // Lobbies live in memory only: their members are told before the connections close.
        impl_->lobbies->close_all("server stopping");
    }
    if (impl_->transport) {
        impl_->transport->stop();
    }
    // Stopped after the transport, whose requests reach the queue through the handlers.
    if (impl_->hash_queue) {
        impl_->hash_queue->stop();
    }
}

HashQueue::Stats BackendServer::hash_queue_stats() const {
    return impl_->hash_queue ? impl_->hash_queue->stats() : HashQueue::Stats{};
}

// Valid only after start() has built the queue; unlike hash_queue_stats() it has no answer for the
// time before.
HashQueue& BackendServer::hash_queue() {
    return *impl_->hash_queue;
}

// Asks the transport and not the options; 0 means that start() has not created it yet.
std::uint16_t BackendServer::port() const {
    return impl_->transport ? impl_->transport->port() : 0;
}

std::string BackendServer::host() const {
    return impl_->options.host;
}

std::string BackendServer::address() const {
    const std::string& host = impl_->options.host;
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port());
}

std::size_t BackendServer::open_connections() const {
    return impl_->connections.size();
}

std::size_t BackendServer::all_connections() const {
    return impl_->transport ? impl_->transport->open_connections() : 0;
}

bool BackendServer::uses_tls() const {
    return !impl_->options.tls_certificate_file.empty();
}

std::size_t BackendServer::open_lobbies() const {
    return impl_->lobbies ? impl_->lobbies->size() : 0;
}

std::size_t BackendServer::identified_connections() const {
    return impl_->connections.identified_count();
}

}  // namespace kelvaro::server
