#include "multiplayer/peer_match.h"

#include "core/client.h"

namespace kelvaro {

std::optional<HostEndpoint> start_match_host(Client& client) {
    (void)client;
    return std::nullopt;
}

void start_peer_connect(Client& client, const Json& info) {
    (void)info;
    client.game.match.match_connect_failed = true;
}

void stop_peer_match(Client& client) {
    client.game.match.is_match_host = false;
    client.game.match.is_match_client = false;
}

void draw_match_loading(Client& client) {
    (void)client;
}

}  // namespace kelvaro
