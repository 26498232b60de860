/*
 * Turns each moderation command into one backend message and one console line. The public
 * functions only fill in the payload and the texts for the possible outcomes; send_moderation does
 * the shared work of checking the backend, sending, judging the reply and printing. Success means
 * a reply object whose status is "ok"; a refusal, a missing reply or an exception gives false.
 */
#include "admin/moderation_requests.h"

#include "admin/console_lines.h"
#include "admin/staff_state.h"
#include "backend/login.h"
#include "backend/ws_request.h"
#include "core/client.h"

namespace kelvaro {

namespace {

constexpr double MODERATION_TIMEOUT = 5.0;

// At most one of these is printed per request; an exception prints its own text instead. The
// callers fill the fields by position, so their order must not change.
struct ModerationLines {
    std::string done;         // the reply was "ok"
    std::string unavailable;  // no backend
    std::string failed;       // followed by the reply
};

// Invalid UTF-8 is replaced rather than thrown on, so reporting a failure does not itself fail. A
// missing reply reads "None".
std::string reply_text(const std::optional<Json>& reply) {
    return reply ? reply->dump(-1, ' ', false, Json::error_handler_t::replace) : "None";
}

bool send_moderation(Client& client, const std::string& type, const Json& payload,
                     const ModerationLines& lines) {
    // Tested before sending, so a backend known to be away does not make the caller wait for the
    // timeout.
    if (!client.backend.backend_available) {
        console_line(client, lines.unavailable);
        return false;
    }
    try {
        const auto reply = ws_request(client.online.addresses, type, payload, MODERATION_TIMEOUT);
        // The reply must be an object before its field is read; any other JSON goes to the failure
        // line below.
        if (reply && reply->is_object() && text_field(*reply, "status") == "ok") {
            console_line(client, lines.done);
            return true;
        }
        console_line(client, lines.failed + reply_text(reply));
    } catch (const std::exception& error) {
        console_line(client, std::string("Backend WS error: ") + error.what());
    }
    // A refusal and a caught exception both end here, so the caller learns only that it did not
    // work; the reason is on the console.
    return false;
}

// The acting member's auth pair: its name and the token of the held login record.
Json acting_pair(const Client& client, const std::string& username) {
    // The token belongs to the held login whatever name is passed, so `username` has to be the
    // logged-in player, as handle_command passes it.
    return Json{{"username", username}, {"token", client.online.token()}};
}

}  // namespace

bool ban_player_api(Client& client, const std::string& username, const std::string& target,
                    const std::string& reason) {
    Json payload = acting_pair(client, username);
    // `username` in the payload is who acts, `target` is who is acted on.
    payload["target"] = target;
    payload["reason"] = reason;
    // For "/ban Rook spam" typed by Wren, success prints "[BAN] Rook | spam | by Wren", and
    // handle_command's own "Rook banned." follows.
    return send_moderation(
        client, "player_ban_ingame", payload,
        {"[BAN] " + target + " | " + reason + " | by " + username,
         "Cannot ban " + target + " - backend unavailable", "Failed to ban " + target + ": "});
}

bool unban_player_api(Client& client, const std::string& username, const std::string& target) {
    Json payload = acting_pair(client, username);
    payload["target"] = target;
    return send_moderation(
        client, "player_unban_ingame", payload,
        {"[UNBAN] " + target, "Cannot unban " + target + " - backend unavailable",
         "Failed to unban " + target + ": "});
}

bool set_rank_api(Client& client, const std::string& username, const std::string& target,
                  const std::string& rank) {
    Json payload = acting_pair(client, username);
    payload["target"] = target;
    payload["rank"] = rank;
    return send_moderation(client, "set_rank", payload,
                           {"[RANK] " + target + " -> " + rank,
                            "Cannot set rank - backend unavailable", "Failed to set rank: "});
}

bool set_level_api(Client& client, const std::string& username, const std::string& target,
                   std::int64_t level) {
    Json payload = acting_pair(client, username);
    payload["target"] = target;
    // Sent as a JSON number; only the console text turns it into a string.
    payload["level"] = level;
    return send_moderation(client, "player_update", payload,
                           {"[LEVEL] " + target + " -> " + std::to_string(level),
                            "Cannot set level - backend unavailable", "Failed to set level: "});
}

}  // namespace kelvaro
