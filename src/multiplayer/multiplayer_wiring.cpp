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
#include "multiplayer/lobby_state.h"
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

// What the multiplayer subsystem gives the shell, the menu and the push listener: the
// match-loading overlay and the end of both kinds of match role, the server list's cache, and
// the lobby's and matches' pushed events.
class MultiplayerModule final : public MatchRolesPort,
                                public MenuServerListPort,
                                public LobbyPushPort {
  public:
    explicit MultiplayerModule(Client& client) : client_(client) {}

    void draw_match_loading(Client& client) override { kelvaro::draw_match_loading(client); }
    // From `go_to_menu` on a match thread too: the match threads' stop leaves the calling
    // thread to finish on its own.
    void end_match_roles(Client& client) override {
        stop_peer_match(client);
        stop_backend_match(client);
    }

    void clear_server_list_cache(Client& client) override {
        kelvaro::clear_server_list_cache(client);
        client.lobby->join = JoinDialog{};  // no dialog of an earlier visit comes back
        client.lobby->join_message.clear();
        client.lobby->lobby_message.set("");
    }

    std::optional<std::int64_t> joined_server_id() const override {
        return server_id_number(client_.backend.joined_server_id.get());
    }
    void lobby_event(const std::string& type, const Json& frame) override {
        apply_lobby_event(client_, type, frame);
    }
    void match_start(const Json& data) override { apply_match_start(client_, data); }
    void match_state(const Json& data) override { on_backend_match_state(client_, data); }

  private:
    Client& client_;
};

}  // namespace

std::shared_ptr<LobbyPushPort> wire_multiplayer(Client& client) {
    wire_screens(client);
    auto module = std::make_shared<MultiplayerModule>(client);
    client.shell.match = module;
    client.menu.ports.server_list = module;
    return module;
}

}  // namespace kelvaro
