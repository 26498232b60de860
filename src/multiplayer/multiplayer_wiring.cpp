/*
 * Connects the multiplayer code to the shell, the menu and the push listener by filling their hook
 * tables with small forwarding lambdas. Screens are registered by game state, each with a drawing
 * function and an event handler. The shell, peer and menu hooks are stored in the client itself,
 * while the push hooks go back to the caller. Wiring only stores the lambdas; the work happens
 * when a hook is called.
 */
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
    ShellHooks& shell = client.shell;
    shell.screens[GameState::MULTIPLAYER] = [](Client& c) { draw_multiplayer(c); };
    shell.screens[GameState::CREATE_SERVER] = [](Client& c) { draw_create_server(c); };
    shell.screens[GameState::LOBBY] = [](Client& c) { draw_lobby(c); };
    shell.screen_event_handlers[GameState::MULTIPLAYER] = [](Client& c, const SDL_Event& e) {
        handle_multiplayer_event(c, e);
    };
    shell.screen_event_handlers[GameState::CREATE_SERVER] = [](Client& c, const SDL_Event& e) {
        handle_create_server_event(c, e);
    };
    shell.screen_event_handlers[GameState::LOBBY] = [](Client& c, const SDL_Event& e) {
        handle_lobby_event(c, e);
    };
}

void wire_match_hooks(Client& client) {
    client.shell.match.draw_match_loading = [](Client& c) { draw_match_loading(c); };
    // From `go_to_menu` on a match thread too: the match threads' stop leaves the calling
    // thread to finish on its own.
    client.shell.match.end_match_roles = [](Client& c) {
        // Both kinds of match are stopped without asking which one is running.
        stop_peer_match(c);
        stop_backend_match(c);
    };
    // A failed match connection whose lobby cannot be reloaded.
    client.peer.leave_lost_lobby = [](Client& c) { drop_out_of_lobby(c); };
}

// Every lambda here captures the client by reference, so the client must outlive the returned
// hooks.
PushHooks push_hooks(Client& client) {
    PushHooks hooks;
    // Read at each call, so the listener sees the server joined now rather than the one at wiring
    // time.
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
        // Messages of an earlier visit go with the cache.
        c.lobby.join_message.clear();
        c.lobby.lobby_message.set("");
    };
    return push_hooks(client);
}

}  // namespace kelvaro
