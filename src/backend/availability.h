#pragma once

#include <optional>
#include <string>

#include "backend/backend_addresses.h"

namespace kelvaro {

inline constexpr double MENU_ANNOUNCEMENT_FETCH_INTERVAL = 30.0;
inline constexpr double BACKEND_RECHECK_SECONDS = 10.0;
inline constexpr double BACKEND_CHECK_GUARD_SECONDS = 3.0;

// The outcome of one "get_maintenance" exchange: whether any reply arrived, and whether the
// reply object says maintenance (`data.maintenance`, false when missing).
struct MaintenanceReply {
    bool reply_arrived = false;
    bool maintenance = false;
};
MaintenanceReply read_maintenance_reply(const std::optional<Json>& reply);
// Sends "get_maintenance"; a request error counts as no reply. Never throws.
MaintenanceReply query_maintenance(const BackendAddresses& backend, double timeout);

// One round-trip measurement in whole milliseconds: "ping" over the request channel while the
// backend is available, else an HTTP GET of "/online" (status 200). Nothing on failure.
std::optional<int> measure_network_ping(const BackendAddresses& backend, bool backend_available);

// "Ping: 42ms", or "Ping: --" when the last measurement failed.
std::string ping_label(std::optional<int> ping_ms);

// The announcement text of an "ok" reply (empty when missing); nothing for other replies.
std::optional<std::string> read_announcement_reply(const std::optional<Json>& reply);

}  // namespace kelvaro
