#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "server/credentials/hash_queue.h"
#include "server/matches/server_match_runner.h"
#include "server/server_metrics.h"
#include "server/storage/database.h"
#include "server/transport/connection_registry.h"
#include "server/transport/http_router.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// Who may read /metrics and /healthz: loopback callers always; others only with the token
// (none set: nobody), unless the operator opened them to everyone.
struct OperationsAccess {
    std::string token;
    bool from_anywhere = false;
};

// 127.0.0.0/8, ::1 and IPv4-mapped 127.0.0.0/8, as the transport writes a peer's address.
bool is_loopback_address(std::string_view address);

// True when `peer` may read the operations routes: see OperationsAccess. `authorization` is
// the request's Authorization header; "Bearer TOKEN" is compared with the configured token
// in time that does not depend on where they differ.
bool operations_access_allowed(const OperationsAccess& access, std::string_view peer,
                               std::string_view authorization);

// Where the figures of /metrics come from. Each is read when /metrics is asked, not kept.
struct OperationsSources {
    Database& database;
    const RpcDispatcher& dispatcher;
    const ConnectionRegistry& connections;
    const RefusalCounters& refusals;
    const ServerMatchRunner& matches;
    std::function<std::size_t()> all_connections;  // the transport's, HTTP included
    std::function<HashQueue::Stats()> login_queue;
};

// The page of /metrics (Prometheus text format).
std::string metrics_page(const OperationsSources& sources);

// GET /healthz (200 while the database answers, 503 when it does not) and GET /metrics.
void add_operations_routes(HttpRouter& router, OperationsAccess access, OperationsSources sources,
                           RefusalCounters& refusals);

}  // namespace kelvaro::server
