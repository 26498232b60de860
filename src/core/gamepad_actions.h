#pragma once

#include <SDL_events.h>

#include <string>
#include <string_view>

namespace kelvaro {

class Client;
struct WeaponState;

// What a game controller's buttons do, beside the sticks, the d-pad and the fire buttons the
// run reads each frame. In a run: X reloads, the shoulder buttons switch to the previous or next
// weapon owned, Start pauses (and resumes). Elsewhere: the d-pad moves the focus between the
// screen's buttons, A presses the focused one, B is Escape. Plugging a controller in or out is
// taken here too. True when the event was a controller's (nothing else then sees it).
bool gamepad_event(Client& client, const SDL_Event& event);

// The owned weapon after (`step` 1) or before (-1) the one in hand, in the weapon table's
// order, wrapping around; the one in hand when it is the only one.
std::string cycled_weapon(const WeaponState& weapons, int step);

}  // namespace kelvaro
