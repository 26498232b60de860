/*
 * Builds the JSON for a chat line and sends it as one blocking request, reading the name, token
 * and joined server from the client at the moment of sending.
 */
#include "core/chat_sender.h"

#include "backend/ws_request.h"
#include "core/client.h"

namespace kelvaro {

Json chat_message_payload(const std::string& nickname, const std::string& token,
                          const std::string& message, const std::string& joined_server_id) {
    Json payload{{"username", nickname.empty() ? "anonymous" : nickname}, {"message", message}};
    // A token goes out only beside the name it belongs to: with an empty nickname and token "abc",
    // the payload is just username "anonymous" and the message.
    if (!nickname.empty() && !token.empty()) {
        payload["token"] = token;
    }
    if (!joined_server_id.empty()) {
        payload["server_id"] = joined_server_id;
    }
    return payload;
}

void send_chat_line(const BackendAddresses& addresses, Client& client, const std::string& message) {
    try {
        ws_request(addresses, "chat_message",
                   chat_message_payload(client.backend.nickname.get(), client.online.token(),
                                        message, client.backend.joined_server_id.get()),
                   1.0);
    } catch (...) {
        // A lost chat line is not worth a word: the player sees it did not come back.
    }
}

}  // namespace kelvaro
