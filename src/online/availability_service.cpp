/*
 * Asks the backend whether it can be reached and whether it is in maintenance, and keeps the
 * answers for the rest of the client. check_backend_connection feeds the two backend flags, either
 * on the calling thread or from a background task. check_server_status asks again for a login and
 * writes a separate pair of status values. The ping loop and the menu announcement read the
 * availability flag those checks maintain.
 */
#include "online/availability_service.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "backend/availability.h"
#include "backend/ws_request.h"
#include "core/background_threads.h"
#include "core/client.h"
#include "gfx/utf8.h"
#include "platform/client_logging.h"
#include "services/announcement_rules.h"

namespace kelvaro {

namespace {

// Logged at the first check and then only when the state changed: a check every 10 s would
// otherwise bury the log (and the debug console) in the same line.
void apply_check(Client& client, const MaintenanceReply& reply, bool initial_check) {
    // exchange stores the new value and returns the old one in a single step, which gives the
    // comparison below the state this check replaced.
    const bool was_available = client.backend.backend_available.exchange(reply.reply_arrived);
    // Maintenance counts only with a reply, so an unreachable server is never marked as in
    // maintenance too.
    const bool maintenance = reply.reply_arrived && reply.maintenance;
    const bool was_maintenance = client.backend.backend_maintenance.exchange(maintenance);
    if (!initial_check && was_available == reply.reply_arrived && was_maintenance == maintenance) {
        return;
    }
    if (!reply.reply_arrived) {
        log_warning("Backend unavailable (WS)");
    } else if (maintenance) {
        log_warning("Backend in maintenance mode");
    } else {
        log_info("Backend connected (WS)");
    }
}

}  // namespace

bool check_backend_connection(Client& client, bool initial_check) {
    const double started = client.clock.epoch_seconds();
    if (!initial_check &&
        started - client.backend.last_backend_check < BACKEND_CHECK_GUARD_SECONDS) {
        // False means here that no check was made, not that the server is down; the flags keep
        // their last values.
        return false;
    }
    if (initial_check) {
        try {
            apply_check(client, query_maintenance(client.online.addresses, 2.0), true);
        } catch (const std::exception& error) {
            // A query that throws never reaches apply_check, so both flags are cleared here by
            // hand.
            client.backend.backend_available = false;
            client.backend.backend_maintenance = false;
            log_exception("Backend connection failed (WS)", error);
        }
        client.backend.last_backend_check = started;
        return client.backend.backend_available;
    }
    // Set before the task starts, so repeated calls fall under the guard above while the request
    // is still on its way.
    client.backend.last_backend_check = started;
    // The task holds a reference, so the client must outlive it. Exceptions are caught inside
    // because the caller has already moved on.
    client.online.tasks.run([&client] {
        try {
            apply_check(client, query_maintenance(client.online.addresses, 3.0), false);
        } catch (const std::exception& error) {
            client.backend.backend_available = false;
            client.backend.backend_maintenance = false;
            log_exception("Backend connection failed (WS)", error);
        }
    });
    return false;
}

bool check_server_status(Client& client) {
    OnlineState& online = client.online;
    const auto offline = [&online] {
        online.server_status_online = false;
        online.server_status_maintenance = false;
        return false;
    };
    // A server already known to be down is reported at once, without waiting for a request to time
    // out.
    if (!client.backend.backend_available) {
        return offline();
    }
    // Blocks the calling thread. An exception is not caught here but passes to the caller;
    // attempt_login turns it into a message.
    const MaintenanceReply reply = query_maintenance(online.addresses, 3.0);
    if (!reply.reply_arrived) {
        return offline();
    }
    online.server_status_online = true;
    online.server_status_maintenance = reply.maintenance;
    // A server in maintenance is online and still gives false, since nobody can log in.
    return !reply.maintenance;
}

void _network_ping_loop(Client& client, std::stop_token stop, double interval) {
    // Whole milliseconds: the default 1.5 becomes 1500.
    const auto period = std::chrono::milliseconds(static_cast<int>(interval * 1000));
    while (!stop.stop_requested() && !client.shutdown_flag) {
        const auto ping =
            measure_network_ping(client.online.addresses, client.backend.backend_available);
        // -1 stands for no measured ping.
        client.online.network_ping_ms = ping ? *ping : -1;
        // Real time; an operator's shutdown ends the main loop, which stops this thread.
        sleep_unless_stopped(stop, period);
    }
}

void load_menu_announcement(Client& client) {
    OnlineState& online = client.online;
    const double now = client.clock.epoch_seconds();
    if (!online.addresses.enabled || !client.backend.backend_available ||
        now - client.backend.menu_announcement_last_fetch < MENU_ANNOUNCEMENT_FETCH_INTERVAL) {
        return;
    }
    // Stamped before the request, so a failed fetch also waits out the interval. Otherwise each
    // call would block for up to the request's timeout while the server has trouble.
    client.backend.menu_announcement_last_fetch = now;
    try {
        const auto reply = ws_request(online.addresses, "get_announcement", nullptr, 1.0);
        const auto text = read_announcement_reply(reply);
        if (!text) {
            // A missing or refused reply fails like a broken request; the old text stays.
            std::string reason = "no reply";
            if (reply && reply->is_object()) {
                const auto msg = reply->find("msg");
                reason = msg != reply->end() && msg->is_string() &&
                                 !msg->get_ref<const std::string&>().empty()
                             ? msg->get<std::string>()
                             : "reply status is not ok";
            }
            // Thrown only to reach the handler below, so refused replies and broken requests are
            // logged in the same way.
            throw std::runtime_error(reason);
        }
        // A longer text than the server ever keeps is shown cut (it is drawn every frame).
        online.menu_announcement_text.set(gfx::utf8_prefix(*text, ANNOUNCEMENT_MAX_CHARS));
    } catch (const std::exception& error) {
        log_exception("Failed to load menu announcement", error);
    }
}

}  // namespace kelvaro
