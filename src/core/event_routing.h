#pragma once

#include <SDL_events.h>

#include <cstddef>
#include <string>

#include "core/game_types.h"

namespace kelvaro {

class Client;

inline constexpr std::size_t CHAT_INPUT_LIMIT = 128;

// Reads every pending event (plus the key repeats that are due) and routes each. While the
// banned screen shows, every event is dropped and only a window close ends the process.
void handle_events(Client& client);

// Routes one event in order: window close, the capturing handlers (redeem dialog, login,
// offline and maintenance), resize, the screen handlers, the global keys, the mouse buttons
// and wheel, and motion.
void route_event(Client& client, const SDL_Event& event);

// Keeps the held keys, the pointer and the left button in step with one event, whoever
// takes it (the routing, or the pause screen's own loop).
void track_input_state(Client& client, const SDL_Event& event);

// Whether `state`'s own handler takes `event`, ending its routing.
bool screen_takes_event(GameState state, const SDL_Event& event);

// SDL's name of the key in lower case: "1", "space", "up".
std::string key_name(SDL_Keycode key);

// Whether the fields of the current screen take typed text: everywhere except while the keys
// steer a run (a run without an open line, the pause screen, game over), where an input
// method would otherwise swallow the movement keys.
bool wants_text_input(const Client& client);

}  // namespace kelvaro
