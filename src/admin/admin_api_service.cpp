/*
 * Runs the admin HTTP server on a named client thread, from binding the port until a stop is
 * requested. One context serves all requests, so the login limit keeps its state between them. The
 * port is published in the staff state while the server runs and set back to 0 afterwards.
 */
#include "admin/admin_api_service.h"
#include "admin/api_key_check.h"

#include <cstdlib>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/admin_api_routes.h"
#include "admin/process_restart.h"
#include "admin/staff_state.h"
#include "core/client.h"
#include "net/http_server.h"
#include "platform/client_logging.h"
#include "platform/text.h"

namespace kelvaro {

void run_admin_api(Client& client, std::stop_token stop) {
    AdminApiContext context{client, {}, restart_process};
    HttpServerOptions options;
    options.host = client.deployment.admin_api_host;
    options.port = client.deployment.admin_api_port;
    // The handler holds a reference to context, which is declared first and therefore outlives the
    // server.
    HttpServer server(options, [&context](const HttpServerRequest& request) {
        return handle_admin_request(context, request);
    });
    const std::string where = options.host + ":" + std::to_string(options.port);
    if (!server.bind()) {
        log_warning("Admin API not started: " + where + " cannot be used (port taken?)");
        return;
    }
    if (const auto warning = short_api_key_warning(client.deployment.api_key)) {
        log_warning(*warning);
    }
    // Filled in before serve(), because each request's Host header is compared with these values.
    context.bound_host = options.host;
    context.bound_port = server.port();
    context.allowed_origins = client.deployment.admin_api_origins;
    client.staff->admin_api_port = server.port();
    log_info("Admin API listening on " + options.host + ":" + std::to_string(server.port()) +
             (client.deployment.api_key.empty() ? " (no API key: protected routes refuse)" : ""));
    // If the stop was already requested, the callback runs right here. Declared after the server,
    // it is destroyed first and cannot reach a server that is gone.
    std::stop_callback on_stop(stop, [&server] { server.stop(); });
    server.serve();
    client.staff->admin_api_port = 0;
}

void start_admin_api(Client& client) {
    client.threads.start_once("admin_api", "Failed to start the admin API thread",
                              [&client](std::stop_token stop) { run_admin_api(client, stop); });
}

}  // namespace kelvaro
