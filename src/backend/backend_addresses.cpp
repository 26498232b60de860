/*
 * Derives the HTTP and WebSocket addresses of the backend from its host and scheme.
 */
#include "backend/backend_addresses.h"

namespace kelvaro {

std::pair<std::string, std::string> build_backend_urls(const std::string& host,
                                                       const std::string& scheme) {
    const std::string ws_scheme = scheme == "https" ? "wss" : "ws";
    return {scheme + "://" + host, ws_scheme + "://" + host + "/ws"};
}

std::optional<std::string> backend_to_ws_url(const Json& backend_url) {
    if (!backend_url.is_string()) {
        return std::nullopt;
    }
    const auto& text = backend_url.get_ref<const std::string&>();
    if (text.rfind("https", 0) == 0) {
        return "wss" + text.substr(5) + "/ws";
    }
    if (text.rfind("http", 0) == 0) {
        return "ws" + text.substr(4) + "/ws";
    }
    return "ws://" + text + "/ws";
}

BackendAddresses make_backend_addresses(const DeploymentSettings& settings) {
    BackendAddresses out;
    out.host = settings.backend_host;
    // An empty configured scheme would otherwise replace the default and give "://host".
    out.scheme = settings.backend_scheme.empty() ? "http" : settings.backend_scheme;
    out.enabled = settings.backend_enabled;
    // Skipped for an empty host, so `http_url` stays empty and `base_url` in the HTTP calls can
    // reject it.
    if (!out.host.empty()) {
        std::tie(out.http_url, out.ws_url) = build_backend_urls(out.host, out.scheme);
    }
    out.url = out.http_url;
    return out;
}

}  // namespace kelvaro
