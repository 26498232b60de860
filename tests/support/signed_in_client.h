#pragma once

#include <string>

#include "core/client.h"

namespace kelvaro::test {

// `client` as a login as `name` would leave it (token "{name}-token"), its backend the
// WebSocket server at `ws_url` (a scripted peer), without the login itself.
inline void signed_in_against(Client& client, const std::string& ws_url, const std::string& name) {
    client.online.addresses.enabled = true;
    client.online.addresses.ws_url = ws_url;
    client.backend.backend_available = true;
    client.backend.nickname.set(name);
    client.online.current_player_data.set(Json{{"username", name}, {"token", name + "-token"}});
}

}  // namespace kelvaro::test
