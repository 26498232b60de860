#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/deployment_settings.h"
#include "platform/json_store.h"

namespace kelvaro {

// The backend address settings, fixed for the life of the process once built at start-up.
struct BackendAddresses {
    std::string host;             // BACKEND_HOST, "host:port"
    std::string scheme = "http";  // BACKEND_SCHEME
    bool enabled = true;          // BACKEND_ENABLED
    std::string http_url;         // BACKEND_HTTP_URL
    std::string ws_url;           // BACKEND_WS_URL
    std::string url;              // BACKEND_URL, the same text as http_url
};

// (HTTP URL, WebSocket URL): scheme + "://" + host, and "wss" only for exactly "https".
std::pair<std::string, std::string> build_backend_urls(const std::string& host,
                                                       const std::string& scheme = "http");

// The WebSocket URL for an HTTP URL: https -> wss, http -> ws, "/ws" appended; other text
// becomes "ws://" + text + "/ws". Null when the argument is not text.
std::optional<std::string> backend_to_ws_url(const Json& backend_url);

// Built once at start-up from the deployment settings. An unset host leaves both URLs empty,
// so every request fails with "invalid backend url" instead of reaching "http://".
BackendAddresses make_backend_addresses(const DeploymentSettings& settings);

}  // namespace kelvaro
