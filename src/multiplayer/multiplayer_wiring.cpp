#include "multiplayer/multiplayer_wiring.h"

#include "backend/lobby_records.h"
#include "core/client.h"
#include "multiplayer/create_server_form.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_actions.h"
#include "multiplayer/lobby_cache.h"
#include "multiplayer/lobby_navigation.h"
#include "multiplayer/lobby_push_effects.h"
#include "multiplayer/lobby_screen.h"
#include "multiplayer/peer_match.h"
#include "multiplayer/relay_match.h"
#include "multiplayer/server_list_events.h"
#include "multiplayer/server_list_screen.h"

namespace kelvaro {

namespace {

void wire_screens(Client& client) {
    ScreenRegistry& screens = client.shell.screens;
    screens.add<draw_multiplayer, handle_multiplayer_event>(GameState::MULTIPLAYER);
    screens.add<draw_create_server, handle_create_server_event>(GameState::CREATE_SERVER);
    screens.add<draw_lobby, handle_lobby_event>(GameState::LOBBY);
}

// The match-loading overlay, and the end of both kinds of match role.
class MatchRoles final : public MatchRolesPort {
  public:
    void draw_match_loading(Client& client) override { kelvaro::draw_match_loading(client); }
    // From `go_to_menu` on a match thread too: the match threads' stop leaves the calling
    // thread to finish on its own.
    void end_match_roles(Client& client) override {
        stop_peer_match(client);
        stop_backend_match(client);
    }
};

void wire_match_hooks(Client& client) {
    client.shell.match = std::make_shared<MatchRoles>();
    // A failed match connection whose lobby cannot be reloaded.
    client.peer.leave_lost_lobby = [](Client& c) { drop_out_of_lobby(c); };
}

PushHooks push_hooks(Client& client) {
    PushHooks hooks;
    hooks.multiplayer.joined_server_id = [&client]() -> std::optional<std::int64_t> {
        return server_id_number(client.backend.joined_server_id.get());
    };
    hooks.multiplayer.lobby_event = [&client](const std::string& type, const Json& frame) {
        apply_lobby_event(client, type, frame);
    };
    hooks.multiplayer.match_start = [&client](const Json& data) {
        apply_match_start(client, data);
    };
    hooks.multiplayer.match_state = [&client](const Json& data) {
        on_backend_match_state(client, data);
    };
    return hooks;
}

}  // namespace

PushHooks wire_multiplayer(Client& client) {
    wire_screens(client);
    wire_match_hooks(client);
    client.menu.hooks.multiplayer.clear_server_list_cache = [](Client& c) {
        clear_server_list_cache(c);
        c.lobby.join_message.clear();
        c.lobby.lobby_message.set("");
    };
    return push_hooks(client);
}

}  // namespace kelvaro
