#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "report_player" (ours): the session's player reports `target` for `reason` with an optional
// `message`; the report is kept for staff (`kelvaro-server admin reports`).
void add_report_handlers(RpcDispatcher& dispatcher, ServerServices& services);

}  // namespace kelvaro::server
