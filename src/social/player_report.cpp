/*
 * Sends a player report to the backend and, when a webhook is configured, a copy to a chat
 * channel. `report_player` builds the webhook body on the calling thread, then hands both requests
 * to one background task. That task asks the backend first, tries the webhook second and publishes
 * the backend's outcome last. The request helpers turn exceptions into a text or a false, so a
 * failed delivery does not cut the task short.
 */
#include "social/player_report.h"

#include <ctime>
#include <exception>

#include "core/client.h"
#include "core/game_types.h"
#include "net/http_client.h"
#include "net/url.h"
#include "platform/client_logging.h"
#include "social/social_requests.h"
#include "social/social_state.h"

namespace kelvaro {

namespace {

constexpr std::uint64_t REPORT_SENDING_SHOWN_MS = 8000;
constexpr std::uint64_t REPORT_RESULT_SHOWN_MS = 3500;
// Applies to the webhook request only. The player's outcome is set after that request ends, so a
// slow webhook holds the message back.
constexpr double REPORT_TIMEOUT = 6.0;

std::string in_backquotes(const std::string& text) {
    return "`" + text + "`";
}

// True when the webhook answered 200 or 204.
bool post_report(const std::string& webhook, const Json& body) {
    const auto url = parse_url(webhook);
    if (!url || (url->scheme != "http" && url->scheme != "https")) {
        log_warning("Report webhook address is not usable");
        return false;
    }
    // A colon inside the host means an IPv6 address, which needs brackets; otherwise its own
    // colons could not be told from the one before the port.
    const bool v6 = url->host.find(':') != std::string::npos;
    const std::string base = url->scheme + "://" + (v6 ? "[" + url->host + "]" : url->host) + ":" +
                             std::to_string(url->port);
    HttpRequestOptions options;
    options.timeout_seconds = REPORT_TIMEOUT;
    try {
        // Nicknames may hold bytes that are not valid UTF-8. The default `dump` would throw on
        // them; `replace` puts a substitution character there, so the report still goes out.
        const auto response = http_post_json(
            base, url->target, body.dump(-1, ' ', false, Json::error_handler_t::replace), options);
        return response.status == 200 || response.status == 204;
    } catch (const std::exception&) {
        // The error text would carry the address's path, which holds the webhook's secret.
        log_warning("Report could not be delivered");
        return false;
    }
}

// What the backend said of the report, in words for the player.
std::string send_report_to_backend(Client& client, const Json& fields) {
    try {
        // Three failures stay distinct for the player: no reply, a refusal (with the server's own
        // message when it has one) and an exception.
        const auto reply = send_social_request(client, "report_player", fields);
        if (!reply) {
            return "Report not sent: the server did not answer.";
        }
        return social_reply_ok(reply) ? reply_msg_or(reply, "Report submitted. Thank you!")
                                      : reply_msg_or(reply, "Report not sent.");
    } catch (const std::exception&) {
        return "Report not sent: the server could not be reached.";
    }
}

}  // namespace

// The fraction and the seconds are dropped, not rounded: 90061.7 becomes 90061, one day, one hour,
// one minute and one second after the epoch, and its time prints as 01:01.
std::string report_time_text(double epoch_seconds) {
    const auto seconds = static_cast<std::time_t>(epoch_seconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", &utc);
    return std::string(buffer, n);
}

Json build_report_body(const std::string& target, const std::string& reporter,
                       const std::string& reason, double now) {
    // The match is exact: "bullying" in lower case gets REPORT_COLOR_OTHER, as does any other
    // reason.
    const std::uint32_t color = reason == "Bullying" ? REPORT_COLOR_BULLYING : REPORT_COLOR_OTHER;
    Json fields = Json::array({
        {{"name", "Reported Player"}, {"value", in_backquotes(target)}, {"inline", true}},
        {{"name", "Reported By"},
         {"value", in_backquotes(reporter.empty() ? "Unknown" : reporter)},
         {"inline", true}},
        {{"name", "Reason"}, {"value", reason}, {"inline", true}},
        {{"name", "Time (UTC)"}, {"value", report_time_text(now)}, {"inline", false}},
    });
    Json embed{{"title", "\U0001F6A8 Player Report \u2014 " + reason},
               {"color", color},
               {"fields", std::move(fields)},
               {"footer", {{"text", "Kelvaro 2D  " + std::string(GAME_VERSION)}}}};
    return Json{{"embeds", Json::array({std::move(embed)})}};
}

void report_player(Client& client, const std::string& target, const std::string& reason) {
    SocialState& social = client.social;
    // Set before the task starts; set afterwards, it could overwrite the outcome of a task that
    // finished quickly.
    social.report_modal_message.set("Sending report...");
    social.report_modal_message_timer = client.clock.ticks_ms() + REPORT_SENDING_SHOWN_MS;
    // Built now, so the nickname and time are those of the moment of reporting. The task keeps
    // copies of its data but only a reference to `client`, which must therefore outlive it.
    const Json body = build_report_body(target, client.backend.nickname.get(), reason,
                                        client.clock.epoch_seconds());
    const std::string webhook = client.deployment.report_webhook;
    const Json fields{{"target", target}, {"reason", reason}};
    auto post = [&client, body, webhook, fields] {
        // The backend keeps the report for staff; the webhook, when one is set, gets a copy.
        const std::string outcome = send_report_to_backend(client, fields);
        // The result is ignored on purpose: the player is told only what the backend said, even if
        // the copy was not delivered.
        if (!webhook.empty()) {
            (void)post_report(webhook, body);
        }
        SocialState& social = client.social;
        social.report_modal_message.set(outcome);
        social.report_modal_message_timer = client.clock.ticks_ms() + REPORT_RESULT_SHOWN_MS;
        // The dialog has closed by now: the Friends screen's status line says how it went.
        social.friends_message.set(outcome);
    };
    try {
        // Starting the task can itself throw. The catch then replaces "Sending report...", which
        // would otherwise stay until its timer ran out.
        client.online.tasks.run(std::move(post));
    } catch (const std::exception& error) {
        log_exception("Failed to start the report post", error);
        social.report_modal_message.set("Report not sent.");
        social.friends_message.set("Report not sent.");
    }
}

}  // namespace kelvaro
