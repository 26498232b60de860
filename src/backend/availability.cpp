/*
 * Asks the backend about maintenance, latency and announcements, and reduces replies of uncertain
 * shape to plain values. The readers check each level of the JSON before using it, and the two
 * functions that send requests turn standard exceptions into a "no answer" result.
 */
#include "backend/availability.h"

#include <chrono>
#include <exception>

#include "backend/backend_http.h"
#include "backend/ws_request.h"

namespace kelvaro {

MaintenanceReply read_maintenance_reply(const std::optional<Json>& reply) {
    MaintenanceReply result;
    if (!reply) {
        return result;
    }
    // Set before the shape is checked, so a malformed reply still shows that the backend answered.
    result.reply_arrived = true;
    if (reply->is_object()) {
        const auto data = reply->find("data");
        if (data != reply->end() && data->is_object()) {
            const auto flag = data->find("maintenance");
            // Only a JSON true counts; the number 1 or the text "true" reads as no maintenance.
            result.maintenance = flag != data->end() && flag->is_boolean() && flag->get<bool>();
        }
    }
    return result;
}

MaintenanceReply query_maintenance(const BackendAddresses& backend, double timeout) {
    try {
        return read_maintenance_reply(ws_request(backend, "get_maintenance", nullptr, timeout));
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<int> measure_network_ping(const BackendAddresses& backend, bool backend_available) {
    using SteadyClock = std::chrono::steady_clock;
    const auto start = SteadyClock::now();
    // The cast drops fractions, so 42.9 ms is reported as 42.
    const auto elapsed_ms = [&start] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start)
                .count());
    };
    try {
        if (backend.enabled && backend_available) {
            // Any reply counts, whatever it contains, since only the time matters here.
            if (!ws_request(backend, "ping", nullptr, 2.0)) {
                return std::nullopt;
            }
            return elapsed_ms();
        }
        const BackendHttpResult result = backend_http_get(backend, "/online", {}, 1.0);
        if (result.status != 200) {
            return std::nullopt;
        }
        return elapsed_ms();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string ping_label(std::optional<int> ping_ms) {
    return ping_ms ? "Ping: " + std::to_string(*ping_ms) + "ms" : std::string("Ping: --");
}

// Callers can tell two cases apart: nothing means no usable reply, an empty string means an "ok"
// reply that carries no message text.
std::optional<std::string> read_announcement_reply(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) {
        return std::nullopt;
    }
    const auto status = reply->find("status");
    if (status == reply->end() || *status != "ok") {
        return std::nullopt;
    }
    const auto data = reply->find("data");
    if (data != reply->end() && data->is_object()) {
        const auto message = data->find("message");
        if (message != data->end() && message->is_string()) {
            return message->get<std::string>();
        }
    }
    return std::string();
}

}  // namespace kelvaro
