/*
 * Registers the handlers that tie a connection to an account and that send chat lines. Identify
 * stores the identity that chat falls back on when a payload carries no token, and that pushes use
 * to find a player's connections. A chat line is cleaned, matched to a sender and counted against
 * the limits, in that order, before it is pushed to everyone identified or to one server's
 * members.
 */
#include "server/push/push_handlers.h"

#include <algorithm>
#include <memory>

#include "server/push/chat_rate_limit.h"
#include "server/push/chat_text.h"
#include "server/push/push_events.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

// The sender of a chat line: the account of a valid token in the payload, else the account
// the connection is identified as. A bare name is never taken on trust.
std::optional<PlayerRow> chat_sender(ServerServices& services, const RpcContext& context,
                                     const Json& payload) {
    const std::string username = optional_text(payload, "username", 64);
    const std::string token = optional_text(payload, "token", 128);
    // With both fields present the token alone decides: a bad one ends in a refusal, even on a
    // connection that is already identified. With either one missing, the connection's identity is
    // used.
    if (!username.empty() && !token.empty()) {
        if (const auto id =
                services.sessions.check(username, token, services.clock.epoch_seconds())) {
            return services.players.find_by_id(*id);
        }
        return std::nullopt;
    }
    if (const auto identity = services.connections.identity(context.connection_id)) {
        auto player = services.players.find_by_id(identity->player_id);
        // The identity was stored when the connection identified, so the account is read again
        // here; a ban made since then stops the chat.
        if (player && !player->banned) {
            return player;
        }
    }
    return std::nullopt;
}

// Null and "" count as no server, so the line goes to everyone. Any other value names one, 0
// included, and a wrong type such as false is refused later by the handler.
bool has_server_id(const Json& payload) {
    const auto it = payload.find("server_id");
    return it != payload.end() && !it->is_null() &&
           !(it->is_string() && it->get<std::string>().empty());
}

}  // namespace

void add_push_handlers(RpcDispatcher& dispatcher, ServerServices& services, ServerMembers members) {
    dispatcher.add("identify", [&services](const RpcContext& context, const Json& payload) {
        const std::string username = optional_text(payload, "username", 64);
        const std::string token = optional_text(payload, "token", 128);
        const auto player_id =
            username.empty() || token.empty()
                ? std::nullopt
                : services.sessions.check(username, token, services.clock.epoch_seconds());
        const auto player = player_id ? services.players.find_by_id(*player_id) : std::nullopt;
        if (!player) {
            // A failed identify never leaves an earlier identity in place.
            services.connections.forget_identity(context.connection_id);
            return error_reply("invalid or expired session token");
        }
        // The third field keeps the name as the client typed it, which may differ from the stored
        // username; ban and rank events echo it back. A false result means the identity could not
        // be bound, so the client must not be told it was.
        if (!services.connections.identify(context.connection_id,
                                           {player->id, player->username, username})) {
            return error_reply("connection closed");
        }
        return ok_reply({{"msg", "identified"}, {"username", player->username}});
    });

    // The limiter sits behind a shared_ptr so that copies of this handler count against the same
    // limits. The members callback is captured by value and may be empty.
    dispatcher.add("chat_message", [&services, members, limit = std::make_shared<ChatRateLimit>()](
                                       const RpcContext& context, const Json& payload) {
        // The length limit applies to the text as sent, before cleaning shortens it.
        const std::string message =
            clean_chat_text(require_text(payload, "message", CHAT_MESSAGE_MAX));
        if (shows_nothing(message)) {
            return error_reply("message has no text to show");
        }
        const auto sender = chat_sender(services, context, payload);
        if (!sender) {
            return error_reply("Login required to chat");
        }
        // Counted before the server is looked up, so a line refused below as "Unknown server" or
        // "Not a member of that server" still uses up the sender's pace.
        switch (limit->allow(sender->id, context.peer_address, services.clock.epoch_seconds())) {
            case ChatVerdict::Allowed:
                break;
            case ChatVerdict::PlayerTooFast:
                return error_reply("You are sending messages too fast");
            case ChatVerdict::AddressTooFast:
                return error_reply("Too many messages from your network; wait a moment");
        }
        Json data = {{"username", sender->username},
                     {"message", message},
                     {"rank", sender->rank},
                     {"server_id", nullptr}};
        if (!has_server_id(payload)) {
            const auto delivered =
                services.connections.push_to_identified(push_event("chat_message", data));
            return ok_reply({{"delivered", delivered}});
        }
        // The payload is const, where operator[] needs the key to exist; has_server_id has just
        // made sure of that.
        const Json server_id = payload["server_id"];
        if (!server_id.is_number_integer() && !server_id.is_string()) {
            throw PayloadError("server_id must be a number or text");
        }
        const auto names = members ? members(server_id) : std::nullopt;
        if (!names) {
            return error_reply("Unknown server");
        }
        // An exact comparison with the stored username, so the lobby's list must hold names in
        // that spelling.
        if (std::find(names->begin(), names->end(), sender->username) == names->end()) {
            return error_reply("Not a member of that server");
        }
        data["server_id"] = server_id;
        const std::string frame = push_event("chat_message", data);
        std::size_t delivered = 0;
        // The sender is in the list too and so gets the line back. A listed name with no account
        // is skipped, and the one frame is built once for all.
        for (const auto& name : *names) {
            if (const auto member = services.players.find(name)) {
                delivered += services.connections.push_to_player(member->id, frame);
            }
        }
        return ok_reply({{"delivered", delivered}});
    });
}

}  // namespace kelvaro::server
