#pragma once

#include <SDL_events.h>

#include <string>

namespace kelvaro {

class Client;

// The LOBBY branch of the event routing; it takes only mouse presses (keys go on to the
// global keys, where Escape returns to the menu and the server stays joined). A press on a
// target drawn last frame takes its action.
void handle_lobby_event(Client& client, const SDL_Event& event);

// The leader's "kick_player" for `target`; the lobby is then loaded again.
void kick_lobby_player(Client& client, const std::string& target);
// "set_ready" with the opposite of the player's ready state in the cached lobby.
void toggle_ready(Client& client);
// "leave_lobby", then the server list (a host's match ends with it).
void leave_lobby(Client& client);

}  // namespace kelvaro
